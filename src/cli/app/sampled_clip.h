// A clip the tuning reads short runs of frames from, wherever they come
// from: a raw BGRA file, or a video file through ffmpeg.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vanisk::cli {

struct SampledClip {
    int32_t width = 0;
    int32_t height = 0;
    int64_t frames = 0;  // 0: not known
    // Appends up to `count` frames from frame `first` on (width x height BGRA
    // pixels each, top row first) to `pixels`; returns how many it read,
    // fewer at the clip's end. Throws CliError when reading fails.
    std::function<int(int64_t first, int count, std::vector<uint32_t>& pixels)> readRun;
};

// A raw file of BGRA frames of this size; throws CliError naming the file
// when it cannot be read or is not a whole number of frames.
SampledClip openRawClip(const std::string& path, int32_t width, int32_t height);

// A video file, decoded by ffmpeg (POSIX builds; vanisk.exe refuses).
SampledClip openVideoClip(const std::string& path);

// Where `runs` runs of `length` frames start, spread evenly over a clip of
// `frames` frames (a clip of unknown length is taken as a few minutes of
// 25 frames a second); a short clip gets fewer runs, none overlapping.
std::vector<int64_t> planRunStarts(int64_t frames, int runs, int length);

}  // namespace vanisk::cli
