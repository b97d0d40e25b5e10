#include "video/frame_encoder.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include "app/cli_error.h"
#include "system/interrupt.h"
#include "video/rectangle_frames.h"

namespace vanisk::cli {

namespace {

// The decoder turned the source's YUV into BGRA with the matrix and range
// the source is tagged with; going back to YUV must use the same ones, or
// the colours of the whole picture shift (BT.709 clips written as BT.601).
// Empty for an untagged source, where both directions take the default.
std::string yuvConversionOptions(const EncodeTarget& target) {
    static const std::pair<const char*, const char*> kMatrices[] = {
        {"bt709", "bt709"},         {"smpte170m", "smpte170m"}, {"bt470bg", "bt470"},
        {"fcc", "fcc"},             {"smpte240m", "smpte240m"}, {"bt2020nc", "bt2020"},
        {"bt2020c", "bt2020"},
    };
    for (const auto& [probed, scaler] : kMatrices) {
        if (target.colourMatrix != probed) continue;
        std::string options = std::string(":out_color_matrix=") + scaler;
        if (target.colourRange == "tv" || target.colourRange == "pc") options += ":out_range=" + target.colourRange;
        return options;
    }
    return "";
}

std::vector<std::string> encoderCommand(const FfmpegTools& tools, const EncoderOptions& options,
                                        const EncodeTarget& target) {
    std::vector<std::string> command = ffmpegCommand(tools);
    // The temporary output exists already: it is ours.
    command.emplace_back("-y");
    for (const char* word : {"-f", "rawvideo", "-pix_fmt", target.yuv420Input ? "yuv420p" : "bgra", "-s"}) {
        command.emplace_back(word);
    }
    command.push_back(std::to_string(target.width) + "x" + std::to_string(target.height));
    command.emplace_back("-framerate");
    command.push_back(target.frameRate.text());
    if (target.videoDelay > 0.0005) {
        command.emplace_back("-itsoffset");
        command.push_back(formatSeconds(target.videoDelay));
    }
    for (const char* word : {"-i", "pipe:0"}) command.emplace_back(word);
    const bool withSource = !target.streamSource.empty();
    if (withSource) {
        command.emplace_back("-i");
        command.push_back(ffmpegPath(target.streamSource));
    }
    for (const char* word : {"-map", "0:v:0"}) command.emplace_back(word);
    if (withSource) {
        for (int stream : target.copiedStreams) {
            command.emplace_back("-map");
            command.push_back("1:" + std::to_string(stream));
        }
        for (const char* word : {"-map_metadata", "1", "-map_chapters", "1", "-c:a", "copy", "-c:s", "copy"}) {
            command.emplace_back(word);
        }
    }
    command.emplace_back("-c:v");
    command.push_back(options.codec);
    const CodecFacts* codec = findCodec(options.codec);
    if (codec == nullptr || codec->takesCrf) {
        if (codec != nullptr || options.crf) {
            command.emplace_back("-crf");
            command.push_back(std::to_string(options.crf.value_or(18)));
            if (codec != nullptr && codec->crfNeedsZeroBitrate) {
                for (const char* word : {"-b:v", "0"}) command.emplace_back(word);
            }
        }
    }
    if (!options.preset.empty()) {
        command.emplace_back("-preset");
        command.push_back(options.preset);
    }
    const std::string pixelFormat = chosenPixelFormat(options, target.width, target.height);
    if (target.yuv420Input && pixelFormat == "yuv420p") {
        // The frames are in the output's format already: nothing to convert.
        command.emplace_back("-pix_fmt");
        command.push_back(pixelFormat);
    } else if (!pixelFormat.empty()) {
        // The conversion from the filter's BGRA in a scaler of its own, on
        // several threads: the one ffmpeg would insert runs on one, and at
        // 1080p that alone holds the encoder back. The result is the same.
        command.emplace_back("-vf");
        command.push_back("scale=threads=0" + yuvConversionOptions(target) + ",format=" + pixelFormat);
        command.emplace_back("-pix_fmt");
        command.push_back(pixelFormat);
        // Players read the frames with the matrix they were written with.
        if (!yuvConversionOptions(target).empty()) {
            command.emplace_back("-colorspace");
            command.push_back(target.colourMatrix);
            if (target.colourRange == "tv" || target.colourRange == "pc") {
                command.emplace_back("-color_range");
                command.push_back(target.colourRange);
            }
        }
    }
    if (target.sampleAspect.valid() && target.sampleAspect.numerator != target.sampleAspect.denominator) {
        command.emplace_back("-aspect");
        command.push_back(std::to_string(static_cast<int64_t>(target.width) * target.sampleAspect.numerator) + ":" +
                          std::to_string(static_cast<int64_t>(target.height) * target.sampleAspect.denominator));
    }
    for (const char* word : {"-fps_mode", "passthrough"}) command.emplace_back(word);
    command.push_back(ffmpegPath(target.path));
    return command;
}

}  // namespace

FrameEncoder::FrameEncoder(const FfmpegTools& tools, const EncoderOptions& options, const EncodeTarget& target)
    : target_(target),
      frameBytes_(target.yuv420Input
                      ? yuv420FrameBytes(target.width, target.height)
                      : static_cast<std::size_t>(target.width) * static_cast<std::size_t>(target.height) * 4),
      process_(encoderCommand(tools, options, target), ChildInput::Pipe, ChildOutput::Null) {}

void FrameEncoder::fail() {
    process_.closeInput();
    process_.wait();
    throwIfInterrupted();
    throw CliError(target_.displayName + ": ffmpeg could not write it: " +
                   ffmpegReason(process_, target_.path, target_.displayName));
}

void FrameEncoder::write(const uint32_t* frame) {
    if (writeFully(process_.inputDescriptor(), frame, frameBytes_)) return;
    throwIfInterrupted();
    if (errno == EPIPE) fail();
    throw CliError(target_.displayName + ": handing frames to ffmpeg failed: " + std::strerror(errno));
}

void FrameEncoder::finish() {
    process_.closeInput();
    const bool succeeded = process_.wait();
    throwIfInterrupted();
    if (!succeeded) fail();
}

}  // namespace vanisk::cli
