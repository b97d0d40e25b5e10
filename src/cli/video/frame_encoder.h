// The ffmpeg process behind the filter: it takes frames from a pipe (plus,
// optionally, the original file for its other streams) and writes a video
// file, converted back to YUV with the source's colours, tagged with them and
// with its field order. Frames in a YUV format the pipe can name come as a
// self-describing stream, so that the encoder can be started before the
// source is probed. POSIX only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "system/child_process.h"
#include "video/ffmpeg_tools.h"
#include "video/rectangle_frames.h"
#include "video/video_probe.h"

namespace vanisk::cli {

// A stream of the source that goes into the output beside the video.
struct CarriedStream {
    int index = 0;               // in the source
    std::string codec = "copy";  // "copy", or the encoder that converts it ("srt", "aac")
};

struct EncodeTarget {
    std::string path;         // the file ffmpeg writes (a temporary one)
    std::string muxer;        // ffmpeg's name of the container; empty: chosen by the path's extension
    std::string displayName;  // the name the user gave, for messages
    int32_t width = 0;
    int32_t height = 0;
    Rational frameRate{25, 1};
    Rational sampleAspect;    // 0/1: square pixels
    double videoDelay = 0;    // seconds the video starts after the source's start
    // Set: frames arrive in this YUV format, the output's own; otherwise BGRA.
    std::optional<YuvFormat> yuvInput;
    std::string sourcePixelFormat;  // the source's, which the output keeps where the codec can
    std::string colourMatrix;       // the source's tags, as ffprobe names them ("bt709", ...; "unknown")
    std::string colourRange;        // "tv", "pc" or "unknown"
    std::string colourPrimaries;
    std::string colourTransfer;
    std::string fieldOrder;         // "tt", "bb", "tb", "bt" for interlaced video; else progressive
    int64_t sourceBitRate = 0;      // bits a second of the source's video (or whole file); 0: unknown
    std::string streamSource;             // empty: no other streams
    std::vector<CarriedStream> streams;   // of `streamSource`, in output order after the video
    // Set: `streams` are all of the source's streams but its video ones
    // (audio, subtitles, attachments, data), in the source's order, audio in
    // `otherAudioCodec` ("copy", "aac"; "": no audio), the rest copied. ffmpeg
    // is told so by kind, as a command written before the probe can be.
    bool allOtherStreams = false;
    std::string otherAudioCodec = "copy";
};

// An encoder started before the source is probed, for a guess at the target
// that leaves out what only the probe tells (size, rate, format, colours):
// it loads, opens the source for its other streams, and waits for its first
// frame. Dropped unused, it is killed before it has touched the output.
class WaitingEncoder {
public:
    WaitingEncoder(const FfmpegTools& tools, const EncoderOptions& options, const EncodeTarget& guess);
    // Whether it is the encoder `target` needs: the one whose command would be
    // the same. Otherwise the target's own must be started.
    bool serves(const EncoderOptions& options, const EncodeTarget& target) const;

private:
    friend class FrameEncoder;
    FfmpegTools tools_;
    std::vector<std::string> command_;
    std::unique_ptr<ChildProcess> process_;
};

class FrameEncoder {
public:
    FrameEncoder(const FfmpegTools& tools, const EncoderOptions& options, const EncodeTarget& target);
    // Hands the waiting encoder what its command left out; it must serve the target.
    FrameEncoder(WaitingEncoder waiting, const EncoderOptions& options, const EncodeTarget& target);
    // Throws CliError with ffmpeg's reason when it stopped taking frames.
    void write(const uint32_t* frame);
    // Ends the input and waits for ffmpeg; throws CliError when it failed or
    // the file it wrote does not hold every frame.
    void finish();

private:
    void describe(const EncoderOptions& options);
    [[noreturn]] void fail();
    EncodeTarget target_;
    std::string ffprobe_;  // checks the finished file
    std::size_t frameBytes_;
    int64_t framesWritten_ = 0;
    std::unique_ptr<ChildProcess> process_;
    bool framed_ = false;  // each frame follows a line of its own
};

// Whether the tag names a value (ffprobe says "unknown" or nothing otherwise).
bool tagged(const std::string& value);

}  // namespace vanisk::cli
