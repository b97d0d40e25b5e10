#include "video/frame_encoder.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include "app/cli_error.h"
#include "system/interrupt.h"
#include "video/output_check.h"
#include "video/frame_pipe_header.h"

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

bool interlaced(const EncodeTarget& target) {
    return target.fieldOrder == "tt" || target.fieldOrder == "bb" || target.fieldOrder == "tb" ||
           target.fieldOrder == "bt";
}

// Encoders that code the two fields of a frame apart when asked to.
bool codesFields(const std::string& codec) {
    return codec == "libx264" || codec == "mpeg2video" || codec == "mpeg4";
}

void add(std::vector<std::string>& command, std::initializer_list<const char*> words) {
    for (const char* word : words) command.emplace_back(word);
}

// The source file is ffmpeg's first input where there is one, the frames'
// pipe the other.
constexpr int kSourceInput = 0;
int frameInput(const EncodeTarget& target) { return target.streamSource.empty() ? 0 : 1; }

void addStreams(std::vector<std::string>& command, const EncodeTarget& target) {
    if (target.streamSource.empty()) return;
    const std::string source = std::to_string(kSourceInput);
    if (target.allOtherStreams) {
        // The source's streams in its order, less every video one; the codec
        // given last for a kind is the one used, so the video's own "-c:v"
        // after these stands.
        add(command, {"-map"});
        command.push_back(source);
        add(command, {"-map"});
        command.push_back("-" + source + ":v");
        if (target.otherAudioCodec.empty()) {
            add(command, {"-map"});
            command.push_back("-" + source + ":a");
        }
        add(command, {"-c", "copy"});
        if (!target.otherAudioCodec.empty() && target.otherAudioCodec != "copy") {
            add(command, {"-c:a"});
            command.push_back(target.otherAudioCodec);
        }
    } else {
        for (const CarriedStream& stream : target.streams) {
            command.emplace_back("-map");
            command.push_back(source + ":" + std::to_string(stream.index));
        }
    }
    for (const char* option : {"-map_metadata", "-map_chapters"}) {
        command.emplace_back(option);
        command.push_back(source);
    }
    if (target.allOtherStreams) return;
    for (std::size_t at = 0; at < target.streams.size(); ++at) {
        command.push_back("-c:" + std::to_string(at + 1));
        command.push_back(target.streams[at].codec);
    }
}

// The encoder's quality: the rate asked for, or its own constant-quality
// control set from --crf. An encoder with a quantiser and no CRF (MPEG-2,
// MPEG-4 part 2) would fall to its library default of 200 kb/s without one:
// by default it writes at the source's bit rate, so a broadcast's MPEG-2
// keeps its quality, or near its best quantiser where the rate is unknown.
void addQuality(std::vector<std::string>& command, const EncoderOptions& options, const EncodeTarget& target) {
    const CodecFacts* codec = findCodec(options.codec);
    auto say = [&](const char* option, const std::string& value) {
        command.emplace_back(option);
        command.push_back(value);
    };
    if (!options.bitRate.empty()) {
        say("-b:v", options.bitRate);
    } else if (codec == nullptr) {
        if (options.crf) say("-crf", std::to_string(*options.crf));
    } else if (codec->quality == QualityControl::Crf) {
        say("-crf", std::to_string(options.crf.value_or(18)));
        if (codec->crfNeedsZeroBitrate) add(command, {"-b:v", "0"});
    } else if (codec->quality == QualityControl::Quantiser) {
        if (options.crf) {
            say("-q:v", std::to_string(*options.crf));
        } else if (target.sourceBitRate > 0) {
            say("-b:v", std::to_string(target.sourceBitRate));
        } else {
            say("-q:v", std::to_string(kDefaultQuantiser));
        }
    }
    if (!options.preset.empty()) say("-preset", options.preset);
}

// The header of the frames' pipe when it describes itself (YUV frames of a
// format it can name), else none: the frames are raw and the command says
// what they are.
std::optional<std::string> pipeHeader(const EncodeTarget& target) {
    if (!target.yuvInput) return std::nullopt;
    return yuv4mpegHeader(target.yuvInput->pixelFormat, target.width, target.height, target.frameRate,
                          target.sampleAspect);
}

bool selfDescribing(const EncodeTarget& target) { return pipeHeader(target).has_value(); }

// Raw frames carry no field order: it is set again on the frames.
std::string fieldFilter(const EncodeTarget& target) {
    if (!interlaced(target)) return "";
    const bool topFirst = target.fieldOrder == "tt" || target.fieldOrder == "tb";
    return topFirst ? "setfield=tff" : "setfield=bff";
}

// Players read the frames with the colours they were written with: the
// source's frames keep its tags; converted ones carry the matrix and range
// they were converted with, which are the source's where it named them. The
// primaries and the transfer are the picture's, either way. Pairs of the
// encoder's option (without its dash) and the value.
std::vector<std::pair<std::string, std::string>> colourTags(const std::string& pixelFormat,
                                                            const EncodeTarget& target) {
    std::vector<std::pair<std::string, std::string>> tags;
    const bool yuvOutput = pixelFormat.rfind("yuv", 0) == 0 || (pixelFormat.empty() && target.yuvInput);
    if (!yuvOutput) return tags;
    const bool matrixKept = target.yuvInput || !yuvConversionOptions(target).empty();
    const std::pair<const char*, const std::string*> candidates[] = {
        {"colorspace", matrixKept ? &target.colourMatrix : nullptr},
        {"color_range", matrixKept ? &target.colourRange : nullptr},
        {"color_primaries", &target.colourPrimaries},
        {"color_trc", &target.colourTransfer}};
    for (const auto& [option, value] : candidates) {
        if (value != nullptr && tagged(*value)) tags.emplace_back(option, *value);
    }
    return tags;
}

// The fields of interlaced frames as the encoder codes and tags them.
void addFields(std::vector<std::string>& command, const EncoderOptions& options, const EncodeTarget& target) {
    if (!interlaced(target)) return;
    if (codesFields(options.codec)) add(command, {"-flags", "+ildct+ilme"});
    // x264 writes the order into the stream (its pic_struct), top first
    // unless told: MPEG-TS takes it from there, and a bottom-first clip
    // would come out labelled top-first.
    if (options.codec == "libx264") {
        const bool topFirst = target.fieldOrder == "tt" || target.fieldOrder == "tb";
        add(command, {"-x264-params", topFirst ? "tff=1" : "bff=1"});
    }
    command.emplace_back("-field_order");
    command.push_back(target.fieldOrder);
}

// The pixel format, the conversion into it, the colour tags and the fields,
// for raw frames.
void addPicture(std::vector<std::string>& command, const EncoderOptions& options, const EncodeTarget& target) {
    const std::string pixelFormat =
        chosenPixelFormat(options, target.width, target.height, target.sourcePixelFormat);
    std::string filters;
    if (!target.yuvInput && !pixelFormat.empty()) {
        // The conversion from the filter's BGRA in a scaler of its own, on
        // several threads: the one ffmpeg would insert runs on one, and at
        // 1080p that alone holds the encoder back. The result is the same.
        filters = "scale=threads=0" + yuvConversionOptions(target) + ",format=" + pixelFormat;
    }
    const std::string fields = fieldFilter(target);
    if (!fields.empty()) filters += (filters.empty() ? "" : ",") + fields;
    if (!filters.empty()) {
        command.emplace_back("-vf");
        command.push_back(filters);
    }
    if (!pixelFormat.empty()) {
        command.emplace_back("-pix_fmt");
        command.push_back(pixelFormat);
    }
    for (const auto& [option, value] : colourTags(pixelFormat, target)) {
        command.push_back("-" + option);
        command.push_back(value);
    }
    addFields(command, options, target);
}

// For a self-describing pipe, what addPicture says on the command line as the
// filters the encoder reads once its inputs are open: the tags set on the
// frames (which the encoder writes as the options would), the field order,
// and the format (the frames' own, so nothing is converted). ffmpeg gives
// the same bytes either way.
std::string pictureScript(const EncoderOptions& options, const EncodeTarget& target) {
    const std::string pixelFormat =
        chosenPixelFormat(options, target.width, target.height, target.sourcePixelFormat);
    std::string script;
    for (const auto& [option, value] : colourTags(pixelFormat, target)) {
        // setparams names the matrix and the range its own way.
        const std::string name = option == "color_range" ? "range" : option;
        script += (script.empty() ? "setparams=" : ":") + name + "=" + value;
    }
    const std::string fields = fieldFilter(target);
    if (!fields.empty()) script += (script.empty() ? "" : ",") + fields;
    const std::string format = pixelFormat.empty() ? target.yuvInput->pixelFormat : pixelFormat;
    return script + (script.empty() ? "" : ",") + "format=" + format;
}

// ffmpeg's inputs: the source for its other streams, then the frames' pipe,
// self-describing or raw.
void addInputs(std::vector<std::string>& command, const EncodeTarget& target) {
    if (!target.streamSource.empty()) {
        // Opened first, so that ffmpeg reads it (and decodes a little of it
        // to know its streams) while the first frame is still on its way:
        // the pipe's input blocks on its first frame as it opens. Its video is
        // never decoded here; one thread is enough for that little.
        add(command, {"-threads", "1", "-i"});
        command.push_back(ffmpegPath(target.streamSource));
    }
    if (selfDescribing(target)) {
        add(command, {"-f", "yuv4mpegpipe"});
    } else {
        add(command, {"-f", "rawvideo", "-pix_fmt"});
        command.push_back(target.yuvInput ? target.yuvInput->pixelFormat : "bgra");
        command.emplace_back("-s");
        command.push_back(std::to_string(target.width) + "x" + std::to_string(target.height));
        command.emplace_back("-framerate");
        command.push_back(target.frameRate.text());
    }
    if (target.videoDelay > 0.0005) {
        command.emplace_back("-itsoffset");
        command.push_back(formatSeconds(target.videoDelay));
    }
    add(command, {"-i", "pipe:0"});
}

// What the video is written as beyond its codec and quality: for a
// self-describing pipe the filters it reads later, for raw frames the
// picture and the pixel shape said here.
void addVideoPicture(std::vector<std::string>& command, const EncoderOptions& options, const EncodeTarget& target) {
    if (selfDescribing(target)) {
        // The filters come on descriptor 3 with the pipe's header, once the
        // probe has answered; ffmpeg reads them as it opens the output.
        add(command, {"-filter_script:v", "pipe:3"});
        addFields(command, options, target);
        return;
    }
    addPicture(command, options, target);
    if (target.sampleAspect.valid() && target.sampleAspect.numerator != target.sampleAspect.denominator) {
        command.emplace_back("-aspect");
        command.push_back(std::to_string(static_cast<int64_t>(target.width) * target.sampleAspect.numerator) + ":" +
                          std::to_string(static_cast<int64_t>(target.height) * target.sampleAspect.denominator));
    }
}

std::vector<std::string> encoderCommand(const FfmpegTools& tools, const EncoderOptions& options,
                                        const EncodeTarget& target) {
    std::vector<std::string> command = ffmpegCommand(tools);
    // The temporary output exists already: it is ours.
    command.emplace_back("-y");
    addInputs(command, target);
    command.emplace_back("-map");
    command.push_back(std::to_string(frameInput(target)) + ":v:0");
    addStreams(command, target);
    command.emplace_back("-c:v");
    command.push_back(options.codec);
    addQuality(command, options, target);
    addVideoPicture(command, options, target);
    add(command, {"-fps_mode", "passthrough"});
    if (!target.muxer.empty()) {
        command.emplace_back("-f");
        command.push_back(target.muxer);
    }
    command.push_back(ffmpegPath(target.path));
    return command;
}

std::size_t frameBytesOf(const EncodeTarget& target) {
    return target.yuvInput ? yuvFrameBytes(*target.yuvInput, target.width, target.height)
                           : static_cast<std::size_t>(target.width) * static_cast<std::size_t>(target.height) * 4;
}

std::unique_ptr<ChildProcess> startEncoder(const std::vector<std::string>& command, const EncodeTarget& target) {
    return std::make_unique<ChildProcess>(command, selfDescribing(target) ? ChildInput::TwoPipes : ChildInput::Pipe,
                                          ChildOutput::Null);
}

}  // namespace

bool tagged(const std::string& value) { return !value.empty() && value != "unknown"; }

WaitingEncoder::WaitingEncoder(const FfmpegTools& tools, const EncoderOptions& options, const EncodeTarget& guess)
    : tools_(tools), command_(encoderCommand(tools, options, guess)), process_(startEncoder(command_, guess)) {}

bool WaitingEncoder::serves(const EncoderOptions& options, const EncodeTarget& target) const {
    return selfDescribing(target) && encoderCommand(tools_, options, target) == command_;
}

FrameEncoder::FrameEncoder(const FfmpegTools& tools, const EncoderOptions& options, const EncodeTarget& target)
    : target_(target),
      ffprobe_(tools.ffprobe),
      frameBytes_(frameBytesOf(target)),
      process_(startEncoder(encoderCommand(tools, options, target), target)) {
    describe(options);
}

FrameEncoder::FrameEncoder(WaitingEncoder waiting, const EncoderOptions& options, const EncodeTarget& target)
    : target_(target),
      ffprobe_(waiting.tools_.ffprobe),
      frameBytes_(frameBytesOf(target)),
      process_(std::move(waiting.process_)) {
    describe(options);
}

void FrameEncoder::describe(const EncoderOptions& options) {
    const std::optional<std::string> header = pipeHeader(target_);
    if (!header) return;
    // Both fit in the pipes at once. An encoder that died already fails
    // these writes; the first frame's write then tells why.
    const std::string script = pictureScript(options, target_);
    writeFully(process_->secondInputDescriptor(), script.data(), script.size());
    process_->closeSecondInput();
    writeFully(process_->inputDescriptor(), header->data(), header->size());
    framed_ = true;
}

void FrameEncoder::fail() {
    process_->closeInput();
    process_->wait();
    throwIfInterrupted();
    throw CliError(target_.displayName + ": ffmpeg could not write it: " +
                   ffmpegReason(*process_, target_.path, target_.displayName));
}

void FrameEncoder::write(const uint32_t* frame) {
    const int pipe = process_->inputDescriptor();
    const bool framed = !framed_ || writeFully(pipe, kYuv4mpegFrameLine, sizeof kYuv4mpegFrameLine - 1);
    if (framed && writeFully(pipe, frame, frameBytes_)) {
        ++framesWritten_;
        return;
    }
    throwIfInterrupted();
    if (errno == EPIPE) fail();
    throw CliError(target_.displayName + ": handing frames to ffmpeg failed: " + std::strerror(errno));
}

void FrameEncoder::finish() {
    process_->closeInput();
    const bool succeeded = process_->wait();
    throwIfInterrupted();
    if (!succeeded) fail();
    const std::string cut = incompleteOutput(ffprobe_, target_.path, framesWritten_);
    throwIfInterrupted();
    if (!cut.empty()) throw CliError(target_.displayName + ": ffmpeg could not write all of it: " + cut);
}

}  // namespace vanisk::cli
