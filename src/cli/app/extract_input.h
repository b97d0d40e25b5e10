// Where `vanisk extract` takes its frames from: a clip (a video file, a
// file of raw BGRA frames or an image sequence) and the stretches of it
// sampled, spread over the whole clip. The samples are handed over as a
// pass the extraction runs twice; each pass reads the same stretches again,
// so the time and the memory depend on the number of samples, not on the
// clip's length.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/sampled_clip.h"
#include "extract/extraction.h"

namespace vanisk::cli {

// `count` frames from `first` on, every `step`th.
struct SampleStretch {
    int64_t first = 0;
    int count = 0;
    int step = 1;
};

// Stretches a clip whose jumps are dear is sampled in, when it is too long
// to read straight through.
constexpr int kSampleStretches = 16;

// Frames 0, N, 2N, ... of `total`, so that `samples` of them span it all.
int64_t sampleSpacing(int64_t total, int64_t samples);

// The stretches that sample `samples` frames of the clip: evenly spaced
// frames read in one go where that is cheap (any frame of a file, a short
// video), else kSampleStretches runs of consecutive frames spread over it.
std::vector<SampleStretch> planSamples(const SampledClip& clip, int64_t samples);

struct ExtractInput {
    std::string name;  // the file or pattern, for messages and the run line
    SampledClip clip;
    std::vector<SampleStretch> plan;
    int64_t samples = 0;      // frames per pass as planned (fewer when a video ends early)
    extract::FramePass pass;  // throws CliError when reading fails
    extract::FrameRun run;    // consecutive frames from a seek, between the samples; throws like `pass`
    std::function<void()> endProgress;  // clears a progress line; may be empty
};

// The input's pass over the planned samples; `check` runs before every
// frame is handed over (it throws to stop).
ExtractInput sampledInput(std::string name, SampledClip clip, int64_t samples,
                          std::function<void()> check = {});

// A video file, decoded by ffmpeg in stretches, read `passes` times (two:
// the search, then the fit); `quiet` turns
// the progress line off. POSIX only.
ExtractInput videoFileInput(const std::string& path, int64_t samples, int passes, bool quiet,
                            std::function<void()> check = {});

}  // namespace vanisk::cli
