// Where `vanisk extract` takes its frames from: a video file (through the
// ffmpeg decoder, POSIX only), a file of raw BGRA frames, or an image
// sequence. Each gives the sampled frames as a pass the extraction can run
// twice; samples are spread evenly over the whole input.
#pragma once

#include <cstdint>
#include <string>

#include "extract/extraction.h"

namespace vanisk::cli {

struct ExtractInput {
    std::string name;          // the file or pattern, for messages and the run line
    int32_t width = 0;
    int32_t height = 0;
    int64_t totalFrames = 0;   // in the input; 0 when unknown
    int64_t sampleEvery = 1;   // frames from one sample to the next
    int64_t samples = 0;       // sampled frames per pass (expected, for a video)
    extract::FramePass pass;   // throws CliError when reading fails
};

// Frames 0, N, 2N, ... of `total`, so that `samples` of them span it all.
int64_t sampleSpacing(int64_t total, int64_t samples);

// A file of raw BGRA frames of the given size, read with seeks to the samples.
ExtractInput rawFramesInput(const std::string& path, int32_t width, int32_t height, int64_t samples);

// The pictures a pattern names, all of one size, read one by one.
ExtractInput imageSequenceInput(const std::string& pattern, int64_t samples);

// A video file, decoded by ffmpeg on each pass; `quiet` turns the progress
// line off. POSIX only.
ExtractInput videoFileInput(const std::string& path, int64_t samples, bool quiet);

}  // namespace vanisk::cli
