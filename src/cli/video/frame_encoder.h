// The ffmpeg process behind the filter: it takes frames from a pipe (plus,
// optionally, the original file for its audio and subtitle streams) and
// writes a video file, converted back to YUV with the source's colours.
// POSIX only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "system/child_process.h"
#include "video/ffmpeg_tools.h"
#include "video/video_probe.h"

namespace vanisk::cli {

struct EncodeTarget {
    std::string path;         // the file ffmpeg writes (a temporary name)
    std::string displayName;  // the name the user gave, for messages
    int32_t width = 0;
    int32_t height = 0;
    Rational frameRate{25, 1};
    Rational sampleAspect;    // 0/1: square pixels
    double videoDelay = 0;    // seconds the video starts after the source's start
    bool yuv420Input = false; // frames arrive as yuv420p rather than BGRA
    std::string colourMatrix; // the source's, as ffprobe names it ("bt709", ...; "unknown")
    std::string colourRange;  // the source's: "tv", "pc" or "unknown"
    std::string streamSource;           // empty: no other streams
    std::vector<int> copiedStreams;     // stream indices of `streamSource` copied unchanged
};

class FrameEncoder {
public:
    FrameEncoder(const FfmpegTools& tools, const EncoderOptions& options, const EncodeTarget& target);
    // Throws CliError with ffmpeg's reason when it stopped taking frames.
    void write(const uint32_t* frame);
    // Ends the input and waits for ffmpeg; throws CliError when it failed.
    void finish();

private:
    [[noreturn]] void fail();
    EncodeTarget target_;
    std::size_t frameBytes_;
    ChildProcess process_;
};

}  // namespace vanisk::cli
