// The video source of `vanisk extract`: the sampled stretches of a video
// file, each decoded by ffmpeg from a seek, with a progress line over the
// passes.
#include <memory>

#include "app/extract_input.h"
#include "video/progress_line.h"
#include "video/video_render.h"

namespace vanisk::cli {

ExtractInput videoFileInput(const std::string& path, int64_t samples, int passes, bool quiet,
                            std::function<void()> check) {
    checkVideoInput(path, "");
    SampledClip clip = openVideoClip(path);
    const int64_t planned = sampledInput(path, clip, samples).samples;
    // The passes over the samples make the job the line counts, each pass's
    // frames apart, as the samples are the frames read; the tuning's reads
    // after them go uncounted.
    auto progress = std::make_shared<ProgressLine>(quiet, planned, path, passes);
    auto done = std::make_shared<int64_t>(0);
    const auto read = clip.readFrames;
    const int64_t total = passes * planned;
    clip.readFrames = [read, progress, done, total](int64_t first, int count, int step, const FrameSink& take) {
        try {
            return read(first, count, step, [&](const uint32_t* frame) {
                take(frame);
                if (*done < total && ++*done == total) {
                    progress->abandon();
                } else if (*done < total) {
                    progress->update(*done);
                }
            });
        } catch (...) {
            progress->abandon();
            throw;
        }
    };
    ExtractInput input = sampledInput(path, std::move(clip), samples, std::move(check));
    input.endProgress = [progress] { progress->abandon(); };
    return input;
}

}  // namespace vanisk::cli
