#include "video/ffmpeg_tools.h"

#include <cctype>
#include <cstdio>
#include <utility>

#include "app/cli_error.h"
#include "video/video_probe.h"

namespace vanisk::cli {

namespace {

const char* const kQuietFfmpeg[] = {"-hide_banner", "-loglevel", "error", "-nostdin"};

void replaceAll(std::string& text, const std::string& from, const std::string& to) {
    if (from.empty()) return;
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

constexpr CodecFacts kCodecs[] = {
    {"libx264", "yuv420p", "yuv444p", true, false, true},
    {"libx264rgb", "bgr0", "bgr0", true, false, false},
    {"libx265", "yuv420p", "yuv444p", true, false, true},
    {"libvpx", "yuv420p", "yuv420p", true, true, false},
    {"libvpx-vp9", "yuv420p", "yuv444p", true, true, true},
    {"libaom-av1", "yuv420p", "yuv444p", true, false, true},
    {"libsvtav1", "yuv420p", "yuv420p", true, false, false},
    // Lossless: a YUV source stays in its format, so what the filter does not
    // touch comes out as it went in, as a plain transcode to ffv1 keeps it.
    {"ffv1", "bgr0", "bgr0", false, false, true},
    {"utvideo", "gbrp", "gbrp", false, false, false},
    {"huffyuv", "bgra", "bgra", false, false, false},
    {"ffvhuff", "bgra", "bgra", false, false, false},
    {"rawvideo", "bgra", "bgra", false, false, false},
    {"png", "rgb24", "rgb24", false, false, false},
    {"mpeg4", "yuv420p", "yuv420p", false, false, false},
    {"prores_ks", "yuv422p10le", "yuv444p10le", false, false, false},
};

// The source formats a codec that keeps them writes unchanged.
constexpr const char* kKeptSourceFormats[] = {"yuv420p",     "yuv422p",     "yuv444p",  "yuv420p10le",
                                              "yuv422p10le", "yuv444p10le", "yuvj420p", "yuvj422p",
                                              "yuvj444p"};

}  // namespace

FfmpegTools findFfmpegTools() {
    FfmpegTools tools{findProgram("ffmpeg"), findProgram("ffprobe")};
    if (tools.ffmpeg.empty() || tools.ffprobe.empty()) {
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
    if (!options.pixelFormat.empty()) return options.pixelFormat;
    const CodecFacts* codec = findCodec(options.codec);
    if (codec == nullptr) return "";
    const bool odd = width % 2 != 0 || height % 2 != 0;
    if (codec->keepsSourceFormat) {
        for (const char* kept : kKeptSourceFormats) {
            // A subsampled format needs even sides.
            const std::string format = kept;
            const bool fits = !odd || format.find("444") != std::string::npos;
            // Only the x264 and x265 wrappers take ffmpeg's full-range "yuvj" names.
            const bool named = format.rfind("yuvj", 0) != 0 || options.codec == "libx264" || options.codec == "libx265";
            if (sourceFormat == format && fits && named) return format;
        }
    }
    return odd ? codec->oddPixelFormat : codec->pixelFormat;
}

void checkEncoderOptions(const EncoderOptions& options) {
    const CodecFacts* codec = findCodec(options.codec);
    if (options.crf && codec != nullptr && !codec->takesCrf) {
        throw CliError("--crf: the codec " + options.codec + " takes no quality factor", kUsageStatus);
    }
}

}  // namespace vanisk::cli
