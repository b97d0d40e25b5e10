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
    std::optional<int> crf;      // none: the codec's default of ours (see QualityControl)
    std::string bitRate;         // ffmpeg's spelling ("8M", "2500k"); empty: none asked for
    std::string preset;          // empty: the encoder's default
    std::string pixelFormat;     // empty: chosen for the codec
};

// How an encoder is told its constant quality, which --crf sets.
enum class QualityControl {
    Crf,        // -crf, 0..63 (default 18)
    Quantiser,  // -q:v, 1 (best) .. 31; by default the source's bit rate instead
    None,       // lossless, or a quality set by profile: --crf is refused
};

struct CodecFacts {
    const char* name;
    const char* pixelFormat;     // for even sizes
    const char* oddPixelFormat;  // when a side is odd and the format subsamples
    QualityControl quality;
    bool crfNeedsZeroBitrate;
    bool keepsSourceFormat;      // writes the planar YUV formats of 8 and 10 bits as they come
    bool takesBitRate;           // -b:v means something to it
    bool lossless;
};

// The quantiser range of the codecs whose --crf is their -q:v.
constexpr int kBestQuantiser = 1;
constexpr int kWorstQuantiser = 31;
// Where a quantiser codec's source has no known bit rate: near the best,
// as a broadcast's MPEG-2 is written.
constexpr int kDefaultQuantiser = 2;

// Checks and normalises a --bitrate value: a whole or decimal number of
// bits a second with an optional k or M ("8M", "2500k", "1.5M"). Throws a
// usage error naming the option otherwise.
std::string parseBitRate(const std::string& option, const std::string& text);

// What we know of the codec, or null for one we do not know.
const CodecFacts* findCodec(const std::string& name);

// The pixel format the encoder writes for frames of this size from a source
// of `sourceFormat`: the one asked for; the source's own where the codec
// takes it (a 10-bit or 4:4:4 clip stays so); or the codec's usual choice
// ("" when we know none).
std::string chosenPixelFormat(const EncoderOptions& options, int32_t width, int32_t height,
                              const std::string& sourceFormat);

// Checks the encoder options against what we know of the codec: throws
// CliError naming the codec for a quality factor or a bit rate given to a
// codec that takes none, a quantiser out of its range, or both at once.
void checkEncoderOptions(const EncoderOptions& options);

}  // namespace vanisk::cli
