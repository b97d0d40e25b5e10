#include <memory>

#include "app/cli_error.h"
#include "app/sampled_clip.h"
#include "video/frame_decoder.h"

namespace vanisk::cli {

SampledClip openVideoClip(const std::string& path) {
    const FfmpegTools tools = findFfmpegTools();
    const VideoFacts facts = probeVideo(tools.ffprobe, path);
    SampledClip clip;
    clip.width = facts.width;
    clip.height = facts.height;
    clip.frames = facts.outputFrames();
    const std::size_t framePixels = static_cast<std::size_t>(facts.width) * static_cast<std::size_t>(facts.height);
    // One decoder per run, started at the run: the clip is never read whole.
    clip.readRun = [tools, path, facts, framePixels](int64_t first, int count, std::vector<uint32_t>& pixels) {
        DecodeOptions options;
        options.firstFrame = first;
        options.maxFrames = count;
        FrameDecoder decoder(tools, path, facts, options);
        int got = 0;
        bool ended = false;  // next() has waited for ffmpeg then
        while (got < count && !ended) {
            const std::size_t before = pixels.size();
            pixels.resize(before + framePixels);
            if (decoder.next(pixels.data() + before)) {
                ++got;
            } else {
                pixels.resize(before);
                ended = true;
            }
        }
        if (!ended) decoder.finish();
        return got;
    };
    return clip;
}

}  // namespace vanisk::cli
