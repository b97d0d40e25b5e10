// The two ffmpeg processes around the filter: a decoder that turns any video
// file into top-down BGRA frames on a pipe, and an encoder that takes such
// frames from a pipe (plus, optionally, the original file for its audio and
// subtitle streams) and writes a video file. POSIX only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "system/child_process.h"
#include "video/crop_reader.h"
#include "video/rectangle_frames.h"
#include "video/video_probe.h"

namespace vanisk::cli {

struct FfmpegTools {
    std::string ffmpeg;
    std::string ffprobe;
};

// Finds ffmpeg and ffprobe on PATH; throws CliError saying how to install
// them when one is missing.
FfmpegTools findFfmpegTools();

struct DecodeOptions {
    int64_t firstFrame = 0;  // > 0: seek there first (the fast preview)
    int64_t maxFrames = 0;   // 0: all
    int64_t sampleEvery = 0; // > 1: only frames 0, N, 2N, ... are handed over (not with a crop)
    // Set: the decoder hands over each frame twice, whole in yuv420p and
    // this crop of it in BGRA (the source must be yuv420p of even size).
    std::optional<CropRectangle> crop;
};

class FrameDecoder {
public:
    FrameDecoder(const FfmpegTools& tools, const std::string& input, const VideoFacts& facts,
                 const DecodeOptions& options = {});
    ~FrameDecoder();
    // Reads the next frame (width x height BGRA pixels, top row first; with
    // a crop, a yuv420p frame of yuv420FrameBytes); false at the end. Throws
    // CliError when reading fails or an interrupt arrived.
    bool next(void* frame);
    // With a crop: the BGRA crop of the next frame, read on a thread of its
    // own so that it may be taken on another thread than next(). False when
    // the crops ended.
    bool nextCrop(uint32_t* crop);
    // Waits for ffmpeg; throws CliError with its reason when it failed.
    void finish();

private:
    std::string input_;
    std::size_t frameBytes_;
    std::size_t cropBytes_;
    ChildProcess process_;
    std::unique_ptr<CropReader> crops_;  // with a crop only
};

struct EncoderOptions {
    std::string codec = "libx264";
    std::optional<int> crf;      // none: the codec's default of ours (18 where it applies)
    std::string preset;          // empty: the encoder's default
    std::string pixelFormat;     // empty: chosen for the codec
};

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

// The pixel format the encoder writes for frames of this size: the one
// asked for, or the codec's own choice ("" when we know none).
std::string chosenPixelFormat(const EncoderOptions& options, int32_t width, int32_t height);

// Checks the encoder options against what we know of the codec: throws
// CliError for a quality factor given to a codec that takes none.
void checkEncoderOptions(const EncoderOptions& options);

// The audio and subtitle streams of `input` that the container of `output`
// (chosen by its extension) can hold, tried with ffmpeg itself. Throws
// CliError for an audio stream it cannot hold (the user picks another
// container); a subtitle stream it cannot hold is left out with a note.
std::vector<int> streamsToCopy(const FfmpegTools& tools, const std::string& input, const VideoFacts& facts,
                               const std::string& output);

}  // namespace vanisk::cli
