// The video source of `vanisk extract`: the sampled frames of a video file,
// decoded by ffmpeg once per pass.
#include <memory>
#include <vector>

#include "app/cli_error.h"
#include "app/extract_input.h"
#include "video/progress_line.h"
#include "video/frame_decoder.h"
#include "video/video_render.h"

namespace vanisk::cli {

ExtractInput videoFileInput(const std::string& path, int64_t samples, bool quiet) {
    const FfmpegTools tools = findFfmpegTools();
    checkVideoInput(path, "");
    const VideoFacts facts = probeVideo(tools.ffprobe, path);
    ExtractInput input;
    input.name = path;
    input.width = facts.width;
    input.height = facts.height;
    input.totalFrames = facts.outputFrames();
    input.sampleEvery = sampleSpacing(input.totalFrames, samples);
    input.samples = input.totalFrames > 0 ? std::min(samples, (input.totalFrames + input.sampleEvery - 1) / input.sampleEvery)
                                          : samples;
    // Two passes of the samples make the whole job for the progress line.
    auto progress = std::make_shared<ProgressLine>(quiet, 2 * input.samples, path);
    auto done = std::make_shared<int64_t>(0);
    const int64_t every = input.sampleEvery;
    const int64_t limit = input.samples;
    input.pass = [tools, path, facts, every, limit, progress, done](
                     const std::function<void(const extract::FrameView&)>& take) {
        DecodeOptions decode;
        decode.sampleEvery = every;
        decode.maxFrames = limit;
        FrameDecoder decoder(tools, path, facts, decode);
        std::vector<uint8_t> frame(static_cast<size_t>(facts.width) * static_cast<size_t>(facts.height) * 4);
        int64_t index = 0;
        try {
            while (index < limit && decoder.next(frame.data())) {
                take(extract::FrameView{frame.data(), facts.width, facts.height,
                                        static_cast<ptrdiff_t>(facts.width) * 4, index * every, 0, 0});
                ++index;
                progress->update(++*done);
            }
            decoder.finish();
        } catch (...) {
            progress->abandon();
            throw;
        }
        if (*done == 2 * index) progress->abandon();
        return true;
    };
    return input;
}

}  // namespace vanisk::cli
