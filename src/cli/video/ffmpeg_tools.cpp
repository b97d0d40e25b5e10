#include "video/ffmpeg_tools.h"

#include <cstdio>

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
    {"libx264", "yuv420p", "yuv444p", true, false},
    {"libx264rgb", "bgr0", "bgr0", true, false},
    {"libx265", "yuv420p", "yuv444p", true, false},
    {"libvpx", "yuv420p", "yuv420p", true, true},
    {"libvpx-vp9", "yuv420p", "yuv444p", true, true},
    {"libaom-av1", "yuv420p", "yuv444p", true, false},
    {"libsvtav1", "yuv420p", "yuv420p", true, false},
    {"ffv1", "bgr0", "bgr0", false, false},
    {"utvideo", "gbrp", "gbrp", false, false},
    {"huffyuv", "bgra", "bgra", false, false},
    {"ffvhuff", "bgra", "bgra", false, false},
    {"rawvideo", "bgra", "bgra", false, false},
    {"png", "rgb24", "rgb24", false, false},
    {"mpeg4", "yuv420p", "yuv420p", false, false},
    {"prores_ks", "yuv422p10le", "yuv444p10le", false, false},
};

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

const CodecFacts* findCodec(const std::string& name) {
    for (const CodecFacts& codec : kCodecs) {
        if (name == codec.name) return &codec;
    }
    return nullptr;
}

std::string chosenPixelFormat(const EncoderOptions& options, int32_t width, int32_t height) {
    if (!options.pixelFormat.empty()) return options.pixelFormat;
    const CodecFacts* codec = findCodec(options.codec);
    if (codec == nullptr) return "";
    const bool odd = width % 2 != 0 || height % 2 != 0;
    return odd ? codec->oddPixelFormat : codec->pixelFormat;
}

void checkEncoderOptions(const EncoderOptions& options) {
    const CodecFacts* codec = findCodec(options.codec);
    if (options.crf && codec != nullptr && !codec->takesCrf) {
        throw CliError("--crf: the codec " + options.codec + " takes no quality factor", kUsageStatus);
    }
}

}  // namespace vanisk::cli
