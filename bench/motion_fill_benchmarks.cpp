// The motion fill's look-ahead on 1080p frames of a camera panning over a
// textured scene, an opaque logo over the pixels the filter rebuilt: the
// time of one frame in and one out at the default reach and the longest,
// and a check that no frame allocates.
// Only the band around the logo changes from frame to frame, which is all
// the borrower reads.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "allocation_counter.h"
#include "app/motion_fill_stage.h"
#include "logo_fixture.h"

namespace vanisk::bench {

namespace {

constexpr int kLogoX = 1500, kLogoY = 50, kLogoSide = 54;
constexpr int kPanPerFrame = 3;

// A smooth scene a camera can be matched over: waves of several lengths.
uint32_t scenePixel(int x, int y) {
    const double value = 128 + 50 * std::sin(x * 0.071 + y * 0.013) + 40 * std::sin(x * 0.023 - y * 0.057) +
                         20 * std::sin((x + 2 * y) * 0.19);
    const uint32_t level = static_cast<uint32_t>(value);
    return level << 16 | (255 - level) << 8 | ((level * 3) & 0xff);
}

// The band around the logo as the camera, moved `frame` steps to the right,
// shows it; the filtered picture has the logo's pixels rebuilt flat.
void showFrame(int frame, int margin, std::vector<uint32_t>& source, std::vector<uint32_t>& filtered) {
    for (int y = kLogoY - margin; y < kLogoY + kLogoSide + margin; ++y) {
        for (int x = kLogoX - margin; x < kLogoX + kLogoSide + margin; ++x) {
            const std::size_t at = static_cast<std::size_t>(y) * kFrameWidth + x;
            const bool logo = x >= kLogoX && x < kLogoX + kLogoSide && y >= kLogoY && y < kLogoY + kLogoSide;
            source[at] = logo ? 0xffffffu : scenePixel(x + frame * kPanPerFrame, y);
            filtered[at] = logo ? 0x808080u : source[at];
        }
    }
}

void motionFillFrame(benchmark::State& state) {
    motion_fill::MotionFillSettings settings;
    settings.reach = static_cast<int>(state.range(0));
    const cli::MotionFillLogo logo{extract::PixelRect{kLogoX, kLogoY, kLogoSide, kLogoSide},
                                   std::vector<uint8_t>(kLogoSide * kLogoSide, 1), cli::FrameWindow{}, {}};
    const std::size_t pixels = std::size_t{kFrameWidth} * kFrameHeight;
    cli::MotionFillStage stage(settings, {logo}, kFrameWidth, kFrameHeight, pixels);
    std::vector<uint32_t> source = detailedFrame(kFrameWidth, kFrameHeight, 0);
    std::vector<uint32_t> filtered = source;
    int frame = 0;
    // The look-ahead full, and every frame it borrows from in.
    for (; frame <= 2 * settings.reach; ++frame) {
        showFrame(frame, settings.margin, source, filtered);
        stage.push(source.data(), filtered.data(), filtered.data());
    }
    const uint32_t* out = nullptr;
    const uint64_t allocationsBefore = allocationCount();
    for (auto _ : state) {
        state.PauseTiming();
        showFrame(frame++, settings.margin, source, filtered);
        state.ResumeTiming();
        out = stage.push(source.data(), filtered.data(), filtered.data());
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
    const uint64_t allocated = allocationCount() - allocationsBefore;
    state.counters["allocations"] = static_cast<double>(allocated);
    // That the timed frames did borrow: the logo's pixels of the last one
    // out no longer the filter's flat grey.
    int borrowed = 0;
    for (int y = kLogoY; y < kLogoY + kLogoSide; ++y) {
        for (int x = kLogoX; x < kLogoX + kLogoSide; ++x)
            borrowed += out != nullptr && out[static_cast<std::size_t>(y) * kFrameWidth + x] != 0x808080u;
    }
    state.counters["borrowed_pixels"] = borrowed;
    if (allocated != 0) state.SkipWithError("the motion fill allocated memory");
}

}  // namespace

BENCHMARK(motionFillFrame)
    ->Name("motion_fill/frame_1080p_pan_54x54")
    ->ArgName("reach")
    ->Arg(motion_fill::MotionFillSettings{}.reach)
    ->Arg(motion_fill::kMaxMotionReach)
    ->Unit(benchmark::kMillisecond);

}  // namespace vanisk::bench
