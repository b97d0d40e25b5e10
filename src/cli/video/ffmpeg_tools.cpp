/*
 * Holds what the video commands need to know to call ffmpeg: where the programs are, the words
 * each call starts with, how a failure is worded, and which formats and rates an encoder takes.
 * The codec table is the centre of it: findCodec looks a name up, chosenPixelFormat picks a format
 * from its entry, and checkEncoderOptions refuses options that the entry rules out. A codec not in
 * the table is let through with few checks and no format of ours.
 */
#include "video/ffmpeg_tools.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "app/cli_error.h"
#include "video/video_probe.h"

namespace vanisk::cli {

namespace {

// With only errors logged, the last error line that ffmpegReason picks up is likely to be the
// reason itself and not progress output.
const char* const kQuietFfmpeg[] = {"-hide_banner", "-loglevel", "error", "-nostdin"};

void replaceAll(std::string& text, const std::string& from, const std::string& to) {
    // An empty string is found at every position, so the loop would not end. The search resumes
    // after the inserted text, so a replacement that contains `from` is not replaced again: "a" to
    // "aa" stops after one round.
    if (from.empty()) return;
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

using Q = QualityControl;
// The values follow the field order of CodecFacts: name, format for even sizes, format for odd
// sizes, quality control, then crfNeedsZeroBitrate, keepsSourceFormat, takesBitRate and lossless.
// The four flags are all bool, so swapping fields in the struct would compile and silently change
// their meaning here.
constexpr CodecFacts kCodecs[] = {
    {"libx264", "yuv420p", "yuv444p", Q::Crf, false, true, true, false},
    {"libx264rgb", "bgr0", "bgr0", Q::Crf, false, false, true, false},
    {"libx265", "yuv420p", "yuv444p", Q::Crf, false, true, true, false},
    {"libvpx", "yuv420p", "yuv420p", Q::Crf, true, false, true, false},
    {"libvpx-vp9", "yuv420p", "yuv444p", Q::Crf, true, true, true, false},
    {"libaom-av1", "yuv420p", "yuv444p", Q::Crf, false, true, true, false},
    {"libsvtav1", "yuv420p", "yuv420p", Q::Crf, false, false, true, false},
    {"ffv1", "bgr0", "bgr0", Q::None, false, false, false, true},
    {"utvideo", "gbrp", "gbrp", Q::None, false, false, false, true},
    {"huffyuv", "bgra", "bgra", Q::None, false, false, false, true},
    {"ffvhuff", "bgra", "bgra", Q::None, false, false, false, true},
    {"rawvideo", "bgra", "bgra", Q::None, false, false, false, true},
    {"png", "rgb24", "rgb24", Q::None, false, false, false, true},
    {"mpeg2video", "yuv420p", "yuv420p", Q::Quantiser, false, false, true, false},
    {"mpeg4", "yuv420p", "yuv420p", Q::Quantiser, false, false, true, false},
    // Its quality is the profile's; it ignores -b:v.
    {"prores_ks", "yuv422p10le", "yuv444p10le", Q::None, false, false, false, false},
};

// The source formats a codec that keeps them writes unchanged.
constexpr const char* kKeptSourceFormats[] = {"yuv420p",     "yuv422p",     "yuv444p",  "yuv420p10le",
                                              "yuv422p10le", "yuv444p10le", "yuvj420p", "yuvj422p",
                                              "yuvj444p"};

}  // namespace

FfmpegTools findFfmpegTools() {
    FfmpegTools tools{findProgram("ffmpeg"), findProgram("ffprobe")};
    if (tools.ffmpeg.empty() || tools.ffprobe.empty()) {
        // When both programs are missing only ffmpeg is named; the advice covers both.
        throw CliError(std::string(tools.ffmpeg.empty() ? "ffmpeg" : "ffprobe") +
                       " is not installed (video files need ffmpeg and ffprobe on PATH): "
                       "install them with `apt-get install ffmpeg`");
    }
    return tools;
}

std::vector<std::string> ffmpegCommand(const FfmpegTools& tools) {
    std::vector<std::string> command{tools.ffmpeg};
    for (const char* word : kQuietFfmpeg) command.emplace_back(word);
    return command;
}

std::string ffmpegReason(const ChildProcess& process, const std::string& path, const std::string& shownAs) {
    std::string reason = process.lastErrorLine();
    // The ffmpegPath spelling is replaced first: where it contains the plain path, replacing that
    // first would break the match and leave the added part in the message.
    replaceAll(reason, ffmpegPath(path), shownAs);
    replaceAll(reason, path, shownAs);
    if (reason.empty()) reason = "ffmpeg ended with " + process.endReason();
    return reason;
}

std::string formatSeconds(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6f", seconds);
    return text;
}

std::string muxerForName(const std::string& path) {
    static const std::pair<const char*, const char*> kMuxers[] = {
        {".mp4", "mp4"}, {".mkv", "matroska"}, {".mov", "mov"}, {".webm", "webm"}, {".ts", "mpegts"},
        {".avi", "avi"}, {".nut", "nut"},      {".flv", "flv"}, {".mpg", "mpeg"},
    };
    const std::size_t slash = path.rfind('/');
    const std::size_t dot = path.rfind('.');
    // A name without a dot after its last slash has no extension, so "clips.v2/out" gives "" and
    // not a lookup of ".v2/out".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    std::string extension = path.substr(dot);
    for (char& letter : extension) letter = static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
    for (const auto& [name, muxer] : kMuxers) {
        if (extension == name) return muxer;
    }
    return "";
}

const CodecFacts* findCodec(const std::string& name) {
    for (const CodecFacts& codec : kCodecs) {
        if (name == codec.name) return &codec;
    }
    return nullptr;
}

std::string chosenPixelFormat(const EncoderOptions& options, int32_t width, int32_t height,
                              const std::string& sourceFormat) {
    // A format the user asked for wins unchecked, even over an odd size or a codec that may not
    // take it.
    if (!options.pixelFormat.empty()) return options.pixelFormat;
    const CodecFacts* codec = findCodec(options.codec);
    if (codec == nullptr) return "";
    const bool odd = width % 2 != 0 || height % 2 != 0;
    if (codec->keepsSourceFormat) {
        for (const char* kept : kKeptSourceFormats) {
            // A subsampled format needs even sides.
            const std::string format = kept;
            // Formats with 4:4:4 sampling have no shared chroma samples and fit any size. A
            // yuv420p source of 1921x1080 for libx264 does not fit, so the codec's odd format
            // yuv444p is returned below, while a yuv444p10le source of that size is kept.
            const bool fits = !odd || format.find("444") != std::string::npos;
            // Only the x264 and x265 wrappers take ffmpeg's full-range "yuvj" names.
            const bool named = format.rfind("yuvj", 0) != 0 || options.codec == "libx264" || options.codec == "libx265";
            if (sourceFormat == format && fits && named) return format;
        }
    }
    return odd ? codec->oddPixelFormat : codec->pixelFormat;
}

std::string parseBitRate(const std::string& option, const std::string& text) {
    std::size_t digits = 0;
    bool point = false;
    for (; digits < text.size(); ++digits) {
        const char letter = text[digits];
        // One point is allowed, and only after a digit. "1.5M" splits into "1.5" and "M"; ".5M"
        // leaves the number empty, and "1.2.3" leaves ".3" as an unknown unit, so both are
        // refused.
        if (letter == '.' && !point && digits > 0) {
            point = true;
        } else if (!std::isdigit(static_cast<unsigned char>(letter))) {
            break;
        }
    }
    const std::string number = text.substr(0, digits);
    const std::string unit = text.substr(digits);
    const bool known = unit.empty() || unit == "k" || unit == "K" || unit == "m" || unit == "M";
    if (number.empty() || number.back() == '.' || !known) {
        throw CliError(option + ": '" + text + "' is not a bit rate like 8M or 2500k", kUsageStatus);
    }
    const double scale = unit.empty() ? 1 : (unit == "k" || unit == "K") ? 1e3 : 1e6;
    const double bits = std::strtod(number.c_str(), nullptr) * scale;
    // Below a few kilobits no encoder keeps a picture; above 10 Gb/s is a typo.
    if (bits < 1e4 || bits > 1e10) {
        throw CliError(option + ": " + text + " is out of range 10k..10000M", kUsageStatus);
    }
    // The number keeps the user's digits and only the unit's case is settled: "8m" becomes "8M"
    // and "2500K" becomes "2500k". This matters for m, which ffmpeg reads as milli.
    return number + (unit.empty() ? "" : std::string(1, static_cast<char>(unit == "m" ? 'M' : unit == "K" ? 'k' : unit[0])));
}

void checkEncoderOptions(const EncoderOptions& options) {
    if (options.crf && !options.bitRate.empty()) {
        throw CliError("--crf and --bitrate exclude each other: a constant quality or an average rate", kUsageStatus);
    }
    const CodecFacts* codec = findCodec(options.codec);
    // For a codec not in the table only the clash of --crf and --bitrate above is refused;
    // anything else is left to ffmpeg.
    if (codec == nullptr) return;
    const std::string why = codec->lossless ? " (it is lossless)" : "";
    if (options.crf && codec->quality == Q::None) {
        throw CliError("--crf: the codec " + options.codec + " takes no quality factor" + why, kUsageStatus);
    }
    // The command line lets 0..63 through, so 0 and 40 both reach this point for mpeg4 and are
    // refused here.
    if (options.crf && codec->quality == Q::Quantiser && (*options.crf < kBestQuantiser || *options.crf > kWorstQuantiser)) {
        throw CliError("--crf: the codec " + options.codec + " takes --crf as its quantiser -q:v, " +
                           std::to_string(kBestQuantiser) + " (best) .. " + std::to_string(kWorstQuantiser) + "; got " +
                           std::to_string(*options.crf),
                       kUsageStatus);
    }
    // For ffv1 the message adds that the codec is lossless; prores_ks takes no bit rate either but
    // is not lossless, so it gets no reason.
    if (!options.bitRate.empty() && !codec->takesBitRate) {
        throw CliError("--bitrate: the codec " + options.codec + " takes no bit rate" + why, kUsageStatus);
    }
}

}  // namespace vanisk::cli
