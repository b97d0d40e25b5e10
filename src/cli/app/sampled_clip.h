// A clip the extraction and the tuning read frames from, wherever they come
// from: a raw BGRA file, an image sequence, or a video file through ffmpeg.
// Neither reads it whole: they ask for short stretches spread over it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vanisk::cli {

// Takes one frame: width x height BGRA pixels, top row first, valid during
// the call only.
using FrameSink = std::function<void(const uint32_t* frame)>;

// A part of a frame, in pixels.
struct ClipArea {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
};

struct SampledClip {
    int32_t width = 0;
    int32_t height = 0;
    int64_t frames = 0;  // 0: not known
    // Frames in the clip up to which reading them all in one go (and
    // dropping the ones not wanted) costs less than jumping from stretch to
    // stretch: unlimited for files read at any frame, a few seconds of video
    // for a decoder that restarts at every jump.
    int64_t linearReadFrames = INT64_MAX;
    // Hands frames first, first + step, ... (up to `count` of them, fewer at
    // the clip's end) to `take`, in order; returns how many it handed over.
    // Throws CliError when reading fails.
    std::function<int(int64_t first, int count, int step, const FrameSink& take)> readFrames;
    // Optional: as readFrames over consecutive frames, but hands only `area`
    // of each (area.width x area.height BGRA pixels, the same bytes), cut
    // where the frames are made, so that a large frame's rest is never
    // copied. Empty: the reader has only whole frames.
    std::function<int(int64_t first, int count, const ClipArea& area, const FrameSink& take)> readArea;

    // Appends up to `count` consecutive frames from frame `first` on to
    // `pixels`; returns how many it read, fewer at the clip's end.
    int readRun(int64_t first, int count, std::vector<uint32_t>& pixels) const;
};

// A raw file of BGRA frames of this size; throws CliError naming the file
// when it cannot be read or is not a whole number of frames. `command`
// names the command for the refusal of standard input.
SampledClip openRawClip(const std::string& path, int32_t width, int32_t height, const std::string& command = "tune");

// The pictures a pattern such as 'frames/shot*.bmp' names, in their
// numbered order, all of the first one's size (a picture of another size
// fails when it is read).
SampledClip openImageClip(const std::string& pattern);

// A video file, decoded by ffmpeg (POSIX builds; vanisk.exe refuses).
SampledClip openVideoClip(const std::string& path);

// Where `runs` runs of `length` frames start, spread evenly over a clip of
// `frames` frames (a clip of unknown length is taken as a few minutes of
// 25 frames a second); a short clip gets fewer runs, none overlapping.
std::vector<int64_t> planRunStarts(int64_t frames, int runs, int length);

}  // namespace vanisk::cli
