#include "video/video_pipeline.h"

#include <stdlib.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <filesystem>

#include "app/cli_error.h"
#include "system/interrupt.h"

namespace vanisk::cli {

namespace {

const char* const kQuietFfmpeg[] = {"-hide_banner", "-loglevel", "error", "-nostdin"};

std::vector<std::string> ffmpegCommand(const FfmpegTools& tools) {
    std::vector<std::string> command{tools.ffmpeg};
    for (const char* word : kQuietFfmpeg) command.emplace_back(word);
    return command;
}

void replaceAll(std::string& text, const std::string& from, const std::string& to) {
    if (from.empty()) return;
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

// ffmpeg's reason, with our spellings of the paths turned back into the user's.
std::string reasonOf(const ChildProcess& process, const std::string& path, const std::string& shownAs) {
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

struct CodecFacts {
    const char* name;
    const char* pixelFormat;     // for even sizes
    const char* oddPixelFormat;  // when a side is odd and the format subsamples
    bool takesCrf;
    bool crfNeedsZeroBitrate;
};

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

const CodecFacts* findCodec(const std::string& name) {
    for (const CodecFacts& codec : kCodecs) {
        if (name == codec.name) return &codec;
    }
    return nullptr;
}

std::string extensionOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    return path.substr(dot);
}

// Whether the container chosen by `extension` takes these streams of the
// input, asked of ffmpeg's own muxer on a scratch file.
bool muxerTakes(const FfmpegTools& tools, const std::string& input, const std::vector<int>& streams,
                const std::string& extension, std::string* reason = nullptr) {
    std::error_code ignored;
    std::string scratch = (std::filesystem::temp_directory_path(ignored) / "vanisk-mux-XXXXXX").string() + extension;
    const int descriptor = mkstemps(scratch.data(), static_cast<int>(extension.size()));
    if (descriptor < 0) return true;  // cannot ask: let the real run tell
    close(descriptor);
    std::vector<std::string> command = ffmpegCommand(tools);
    for (const char* word : {"-y", "-i"}) command.emplace_back(word);
    command.push_back(ffmpegPath(input));
    for (int stream : streams) {
        command.emplace_back("-map");
        command.push_back("0:" + std::to_string(stream));
    }
    for (const char* word : {"-c", "copy", "-t", "0.1"}) command.emplace_back(word);
    command.push_back(ffmpegPath(scratch));
    bool taken = false;
    {
        ChildProcess process(command, ChildInput::Null, ChildOutput::Null);
        taken = process.wait();
        if (reason != nullptr) *reason = process.lastErrorLine();
    }
    unlink(scratch.c_str());
    throwIfInterrupted();
    return taken;
}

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

namespace {

std::vector<std::string> decoderCommand(const FfmpegTools& tools, const std::string& input, const VideoFacts& facts,
                                        const DecodeOptions& options) {
    std::vector<std::string> command = ffmpegCommand(tools);
    if (options.firstFrame > 0) {
        // Frame N of a constant-rate clip starts N / rate after the video's
        // start; half a frame earlier is safe from rounding either way.
        const double seconds =
            facts.videoDelay + (static_cast<double>(options.firstFrame) - 0.5) / facts.outputRate().value();
        command.emplace_back("-ss");
        command.push_back(formatSeconds(seconds));
    }
    command.emplace_back("-i");
    command.push_back(ffmpegPath(input));
    // Every frame at the probed size, even where the stream changes size
    // midway: the pipe carries frames of one size.
    std::string filters = "scale=" + std::to_string(facts.width) + ":" + std::to_string(facts.height);
    if (facts.variableRate()) {
        // Raw frames carry no time stamps: frames at a steady rate keep the
        // duration and the sync with the audio. Counted from the video's own
        // start, as the encoder places it.
        filters += ",setpts=PTS-STARTPTS,fps=" + facts.outputRate().text();
    }
    // Samples spread over a clip: the frames between them are decoded but
    // never converted or piped.
    if (options.sampleEvery > 1 && !options.crop)
        filters += ",select=not(mod(n\\," + std::to_string(options.sampleEvery) + "))";
    const std::string stream = "0:" + std::to_string(facts.videoStream);
    auto addOutput = [&](const std::string& map, const char* pixelFormat, const char* pipe) {
        command.emplace_back("-map");
        command.push_back(map);
        for (const char* word : {"-fps_mode", "passthrough"}) command.emplace_back(word);
        if (options.maxFrames > 0) {
            command.emplace_back("-frames:v");
            command.push_back(std::to_string(options.maxFrames));
        }
        for (const char* word : {"-f", "rawvideo", "-pix_fmt", pixelFormat, pipe}) command.emplace_back(word);
    };
    if (!options.crop) {
        command.emplace_back("-vf");
        command.push_back(filters);
        addOutput(stream, "bgra", "pipe:1");
        return command;
    }
    // The crop is converted alone; at even offsets of a yuv420p frame its
    // BGRA is byte for byte that of the same pixels in the whole frame's.
    // Without the format before the split, the graph may convert the whole
    // frame to BGRA for the crop's sake and hand the encoder it back.
    const CropRectangle& crop = *options.crop;
    command.emplace_back("-filter_complex");
    command.push_back("[" + stream + "]" + filters + ",format=yuv420p,split=2[full][rect];[rect]crop=" + std::to_string(crop.width) +
                      ":" + std::to_string(crop.height) + ":" + std::to_string(crop.x) + ":" +
                      std::to_string(crop.y) + ":exact=1,format=bgra[crop]");
    addOutput("[full]", "yuv420p", "pipe:1");
    addOutput("[crop]", "bgra", "pipe:3");
    return command;
}

}  // namespace

FrameDecoder::FrameDecoder(const FfmpegTools& tools, const std::string& input, const VideoFacts& facts,
                           const DecodeOptions& options)
    : input_(input),
      frameBytes_(options.crop ? yuv420FrameBytes(facts.width, facts.height)
                               : static_cast<std::size_t>(facts.width) * static_cast<std::size_t>(facts.height) * 4),
      cropBytes_(options.crop ? static_cast<std::size_t>(options.crop->width) *
                                    static_cast<std::size_t>(options.crop->height) * 4
                              : 0),
      process_(decoderCommand(tools, input, facts, options), ChildInput::Null,
               options.crop ? ChildOutput::TwoPipes : ChildOutput::Pipe) {
    if (options.crop) {
        // Crops outstanding stay below the relay's frames in flight plus
        // ffmpeg's lead of a frame or two, so eight always leave it room;
        // small crops get more, within 128 MB.
        const std::size_t buffers = std::clamp<std::size_t>((std::size_t{128} << 20) / cropBytes_, 8, 16);
        crops_ = std::make_unique<CropReader>(process_.secondOutputDescriptor(), cropBytes_, buffers);
    }
}

FrameDecoder::~FrameDecoder() {
    if (crops_) {
        // Its thread may be inside a read: ending ffmpeg ends the stream.
        process_.kill();
        crops_.reset();
    }
}

bool FrameDecoder::nextCrop(uint32_t* crop) {
    int error = 0;
    const CropReader::Result result = crops_->next(crop, error);
    throwIfInterrupted();
    switch (result) {
        case CropReader::Result::Crop: return true;
        case CropReader::Result::End: return false;
        case CropReader::Result::Partial: throw CliError(input_ + ": the decoder stopped inside a frame");
        case CropReader::Result::Failed: break;
    }
    throw CliError(input_ + ": reading the decoded frames failed: " + std::strerror(error));
}

bool FrameDecoder::next(void* frame) {
    const long got = readFully(process_.outputDescriptor(), frame, frameBytes_);
    throwIfInterrupted();
    if (got < 0) throw CliError(input_ + ": reading the decoded frames failed: " + std::strerror(errno));
    if (static_cast<std::size_t>(got) == frameBytes_) return true;
    // A short frame: ffmpeg stopped in the middle; finish() says why.
    finish();
    if (got > 0) throw CliError(input_ + ": the decoder stopped inside a frame");
    return false;
}

void FrameDecoder::finish() {
    // The crops' thread reads until ffmpeg ends; only then is its pipe ours to close.
    if (!crops_) process_.closeOutput();
    const bool succeeded = process_.wait();
    if (crops_) {
        crops_->join();
        process_.closeOutput();
    }
    throwIfInterrupted();
    if (!succeeded) throw CliError(input_ + ": ffmpeg could not decode it: " + reasonOf(process_, input_, input_));
}

void checkEncoderOptions(const EncoderOptions& options) {
    const CodecFacts* codec = findCodec(options.codec);
    if (options.crf && codec != nullptr && !codec->takesCrf) {
        throw CliError("--crf: the codec " + options.codec + " takes no quality factor", kUsageStatus);
    }
}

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

std::string chosenPixelFormat(const EncoderOptions& options, int32_t width, int32_t height) {
    if (!options.pixelFormat.empty()) return options.pixelFormat;
    const CodecFacts* codec = findCodec(options.codec);
    if (codec == nullptr) return "";
    const bool odd = width % 2 != 0 || height % 2 != 0;
    return odd ? codec->oddPixelFormat : codec->pixelFormat;
}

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
                   reasonOf(process_, target_.path, target_.displayName));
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

std::vector<int> streamsToCopy(const FfmpegTools& tools, const std::string& input, const VideoFacts& facts,
                               const std::string& output) {
    std::vector<int> all;
    for (const StreamFacts& stream : facts.otherStreams) all.push_back(stream.index);
    if (all.empty()) return all;
    const std::string extension = extensionOf(output);
    std::string reason;
    if (muxerTakes(tools, input, all, extension, &reason)) return all;
    if (reason.find("suitable output format") != std::string::npos) {
        throw CliError(output + ": ffmpeg knows no container for this name; end it in .mp4, .mkv, .mov or another "
                                "extension ffmpeg writes");
    }
    std::vector<int> taken;
    for (const StreamFacts& stream : facts.otherStreams) {
        if (muxerTakes(tools, input, {stream.index}, extension)) {
            taken.push_back(stream.index);
        } else if (stream.type == "audio") {
            throw CliError(output + ": this container cannot hold the audio stream " + std::to_string(stream.index) +
                           " (" + stream.codec + ") of " + input + "; choose one that can, such as .mkv");
        } else {
            std::fprintf(stderr, "vanisk: note: %s cannot hold the %s stream %d (%s); it is left out\n",
                         output.c_str(), stream.type.c_str(), stream.index, stream.codec.c_str());
        }
    }
    return taken;
}

}  // namespace vanisk::cli
