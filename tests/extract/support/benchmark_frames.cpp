#include "extract/support/benchmark_frames.h"

namespace vanisk::extract::test {

BenchmarkFrames makeBenchmarkFrames(int distinct) {
    BenchmarkFrames out;
    out.clip.width = 1920;
    out.clip.height = 1080;
    // Short scenes, frames taken five apart: every distinct frame shows
    // another picture behind the logo, as samples spread over a clip do.
    out.clip.sceneLength = 7;
    LogoPlacement placement;
    placement.logo = makeLogo(LogoKind::BoxUnderText);
    placement.x = 1500;
    placement.y = 50;
    out.clip.logos.push_back(placement);
    out.frames.resize(static_cast<size_t>(distinct));
    for (int i = 0; i < distinct; ++i) renderFrame(out.clip, i * 5, out.frames[static_cast<size_t>(i)]);
    return out;
}

FramePass benchmarkPass(const BenchmarkFrames& frames, int total) {
    return [&frames, total](const std::function<void(const FrameView&)>& take) {
        const int width = frames.clip.width;
        const int height = frames.clip.height;
        for (int i = 0; i < total; ++i) {
            const std::vector<uint8_t>& frame = frames.frames[static_cast<size_t>(i) % frames.frames.size()];
            take(FrameView{frame.data(), width, height, static_cast<ptrdiff_t>(width) * 4, i, 0, 0});
        }
        return true;
    };
}

}  // namespace vanisk::extract::test
