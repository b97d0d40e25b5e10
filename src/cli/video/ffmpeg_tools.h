// The ffmpeg programs the video commands run, the words every ffmpeg call
// starts with, and what we know of the encoders users pick. POSIX only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "system/child_process.h"

namespace vanisk::cli {

struct FfmpegTools {
    std::string ffmpeg;
    std::string ffprobe;
};

// Finds ffmpeg and ffprobe on PATH; throws CliError saying how to install
// them when one is missing.
FfmpegTools findFfmpegTools();

// ffmpeg with its banner, its chatter and its keyboard turned off.
std::vector<std::string> ffmpegCommand(const FfmpegTools& tools);

// ffmpeg's reason for failing, with our spellings of `path` turned back into
// the user's `shownAs`.
std::string ffmpegReason(const ChildProcess& process, const std::string& path, const std::string& shownAs);

// Seconds as ffmpeg reads them, to the microsecond.
std::string formatSeconds(double seconds);

// ffmpeg's container for an output of this name, for the containers whose
// muxer needs nothing but its name (no mode chosen by the extension); ""
// for any other, whose file must carry the extension itself.
std::string muxerForName(const std::string& path);

struct EncoderOptions {
    std::string codec = "libx264";
    std::optional<int> crf;      // none: the codec's default of ours (18 where it applies)
    std::string preset;          // empty: the encoder's default
    std::string pixelFormat;     // empty: chosen for the codec
};

struct CodecFacts {
    const char* name;
    const char* pixelFormat;     // for even sizes
    const char* oddPixelFormat;  // when a side is odd and the format subsamples
    bool takesCrf;
    bool crfNeedsZeroBitrate;
    bool keepsSourceFormat;      // writes the planar YUV formats of 8 and 10 bits as they come
};

// What we know of the codec, or null for one we do not know.
const CodecFacts* findCodec(const std::string& name);

// The pixel format the encoder writes for frames of this size from a source
// of `sourceFormat`: the one asked for; the source's own where the codec
// takes it (a 10-bit or 4:4:4 clip stays so); or the codec's usual choice
// ("" when we know none).
std::string chosenPixelFormat(const EncoderOptions& options, int32_t width, int32_t height,
                              const std::string& sourceFormat);

// Checks the encoder options against what we know of the codec: throws
// CliError for a quality factor given to a codec that takes none.
void checkEncoderOptions(const EncoderOptions& options);

}  // namespace vanisk::cli
