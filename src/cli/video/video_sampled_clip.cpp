#include <memory>
#include <vector>

#include "app/cli_error.h"
#include "app/extract_input.h"
#include "app/sampled_clip.h"
#include "video/frame_decoder.h"

namespace vanisk::cli {

namespace {

// A jump costs ffmpeg's start and the decoding from the key frame before
// it: at 720p about as much as reading 150 frames straight on.
constexpr int64_t kFramesPerJump = 150;
// Up to this length one decoder reading the clip straight through costs
// less than the extraction's sixteen jumps.
constexpr int64_t kLinearReadFrames = kSampleStretches * kFramesPerJump;

}  // namespace

SampledClip openVideoClip(const std::string& path) {
    const FfmpegTools tools = findFfmpegTools();
    const VideoFacts facts = probeVideo(tools.ffprobe, path);
    SampledClip clip;
    clip.width = facts.width;
    clip.height = facts.height;
    clip.frames = facts.outputFrames();
    clip.linearReadFrames = kLinearReadFrames;
    const std::size_t framePixels = static_cast<std::size_t>(facts.width) * static_cast<std::size_t>(facts.height);
    // One decoder per stretch, started there with a seek: the clip is never
    // read whole; the frames between the wanted ones are decoded but never
    // converted or piped.
    clip.readFrames = [tools, path, facts, framePixels](int64_t first, int count, int step, const FrameSink& take) {
        DecodeOptions options;
        options.firstFrame = first;
        options.maxFrames = count;
        options.sampleEvery = step;
        FrameDecoder decoder(tools, path, facts, options);
        std::vector<uint32_t> frame(framePixels);
        int got = 0;
        bool ended = false;  // next() has waited for ffmpeg then
        while (got < count && !ended) {
            if (decoder.next(frame.data())) {
                take(frame.data());
                ++got;
            } else {
                ended = true;
            }
        }
        if (!ended) decoder.finish();
        return got;
    };
    // The part cut out of the frame converted whole, as readFrames converts
    // it, so that its bytes are the same; only the part is piped.
    clip.readArea = [tools, path, facts](int64_t first, int count, const ClipArea& area, const FrameSink& take) {
        DecodeOptions options;
        options.firstFrame = first;
        options.maxFrames = count;
        options.crop = CropRectangle{area.x, area.y, area.width, area.height};
        options.cropOnly = true;
        options.yuv.pixelFormat = "bgra";
        FrameDecoder decoder(tools, path, facts, options);
        std::vector<uint32_t> part(static_cast<std::size_t>(area.width) * static_cast<std::size_t>(area.height));
        int got = 0;
        while (got < count && decoder.nextCrop(part.data())) {
            take(part.data());
            ++got;
        }
        if (got == count) decoder.finish();
        return got;
    };
    return clip;
}

}  // namespace vanisk::cli
