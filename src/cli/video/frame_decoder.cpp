#include "video/frame_decoder.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

#include "app/cli_error.h"
#include "system/interrupt.h"

namespace vanisk::cli {

namespace {

// The filters every frame passes: the probed size, even where the stream
// changes size midway (the pipe carries frames of one size), and a steady rate.
std::string commonFilters(const VideoFacts& facts) {
    std::string filters = "scale=" + std::to_string(facts.width) + ":" + std::to_string(facts.height);
    if (facts.variableRate()) {
        // Raw frames carry no time stamps: frames at a steady rate keep the
        // duration and the sync with the audio. Counted from the video's own
        // start, as the encoder places it.
        filters += ",setpts=PTS-STARTPTS,fps=" + facts.outputRate().text();
    }
    return filters;
}

// The graph of a run with a crop: the crop is converted alone, with the
// matrix and range the clip is tagged with; the whole frame stays in the
// source's format (the scaler before it passes frames of that size and format
// through untouched). Without the format before the split, the graph may
// convert the whole frame to BGRA for the crop's sake and hand the encoder it back.
std::string cropFilter(const CropRectangle& crop) {
    return "crop=" + std::to_string(crop.width) + ":" + std::to_string(crop.height) + ":" + std::to_string(crop.x) +
           ":" + std::to_string(crop.y) + ":exact=1,format=bgra";
}

std::string cropGraph(const VideoFacts& facts, const DecodeOptions& options) {
    const std::string head = "[0:" + std::to_string(facts.videoStream) + "]" + commonFilters(facts) + ",format=" +
                             options.yuv.pixelFormat;
    if (options.stacked.size() < 2) {
        if (options.cropOnly) return head + "," + cropFilter(*options.crop) + "[crop]";
        return head + ",split=2[full][rect];[rect]" + cropFilter(*options.crop) + "[crop]";
    }
    // Parts far apart, each converted alone and padded to one width, so
    // that the picture between them is never converted.
    const std::size_t parts = options.stacked.size();
    std::string graph = head + ",split=" + std::to_string(parts + (options.cropOnly ? 0 : 1)) +
                        (options.cropOnly ? "" : "[full]");
    for (std::size_t i = 0; i < parts; ++i) graph += "[part" + std::to_string(i) + "]";
    std::string stack;
    for (std::size_t i = 0; i < parts; ++i) {
        const std::string name = std::to_string(i);
        graph += ";[part" + name + "]" + cropFilter(options.stacked[i]) + ",pad=" + std::to_string(options.crop->width) +
                 ":" + std::to_string(options.stacked[i].height) + ":0:0[padded" + name + "]";
        stack += "[padded" + name + "]";
    }
    return graph + ";" + stack + "vstack=inputs=" + std::to_string(parts) + "[crop]";
}

void add(std::vector<std::string>& command, std::initializer_list<const char*> words) {
    for (const char* word : words) command.emplace_back(word);
}

// One raw output of the decoder; without a pixel format, the frames leave
// in the format the graph ends with.
void addOutput(std::vector<std::string>& command, const std::string& map, const DecodeOptions& options,
               const char* pixelFormat, const char* pipe) {
    command.emplace_back("-map");
    command.push_back(map);
    add(command, {"-fps_mode", "passthrough"});
    if (options.maxFrames > 0) {
        command.emplace_back("-frames:v");
        command.push_back(std::to_string(options.maxFrames));
    }
    add(command, {"-f", "rawvideo"});
    if (pixelFormat != nullptr) add(command, {"-pix_fmt", pixelFormat});
    command.emplace_back(pipe);
}

void addThreads(std::vector<std::string>& command, int threads) {
    if (threads <= 0) return;
    command.emplace_back("-threads");
    command.push_back(std::to_string(threads));
}

std::vector<std::string> decoderCommand(const FfmpegTools& tools, const std::string& input, const VideoFacts& facts,
                                        const DecodeOptions& options) {
    std::vector<std::string> command = ffmpegCommand(tools);
    addThreads(command, options.threads);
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
    if (!options.crop) {
        std::string filters = commonFilters(facts);
        // Samples spread over a clip: the frames between them are decoded but
        // never converted or piped.
        if (options.sampleEvery > 1) filters += ",select=not(mod(n\\," + std::to_string(options.sampleEvery) + "))";
        command.emplace_back("-vf");
        command.push_back(filters);
        addOutput(command, "0:" + std::to_string(facts.videoStream), options, "bgra", "pipe:1");
        return command;
    }
    command.emplace_back("-filter_complex");
    command.push_back(cropGraph(facts, options));
    if (options.cropOnly) {
        addOutput(command, "[crop]", options, "bgra", "pipe:1");
        return command;
    }
    addOutput(command, "[full]", options, options.yuv.pixelFormat.c_str(), "pipe:1");
    addOutput(command, "[crop]", options, "bgra", "pipe:3");
    return command;
}

// The command of a waiting decoder: the graph comes on standard input, and
// the whole frames leave in the format the graph gives them (the source's).
std::vector<std::string> waitingDecoderCommand(const FfmpegTools& tools, const std::string& input, int threads) {
    std::vector<std::string> command = ffmpegCommand(tools);
    addThreads(command, threads);
    command.emplace_back("-i");
    command.push_back(ffmpegPath(input));
    add(command, {"-filter_complex_script", "pipe:0"});
    const DecodeOptions whole;
    addOutput(command, "[full]", whole, nullptr, "pipe:1");
    addOutput(command, "[crop]", whole, "bgra", "pipe:3");
    return command;
}

std::size_t frameBytesOf(const VideoFacts& facts, const DecodeOptions& options) {
    if (options.cropOnly) return 0;
    return options.crop ? yuvFrameBytes(options.yuv, facts.width, facts.height)
                        : static_cast<std::size_t>(facts.width) * static_cast<std::size_t>(facts.height) * 4;
}

std::size_t cropBytesOf(const DecodeOptions& options) {
    return options.crop ? static_cast<std::size_t>(options.crop->width) * static_cast<std::size_t>(options.crop->height) * 4
                        : 0;
}

}  // namespace

int decoderThreadsBesideEncoder() {
    // ffmpeg's default of a frame thread per core, plus one, buys nothing when
    // the encoder is the slower of the two: each thread's context costs start-up
    // time before the first frame (a tenth of a second at 16) and cores the
    // encoder could use. Four decode 1080p H.264 several times faster than
    // x264's medium preset encodes it.
    const unsigned cores = std::thread::hardware_concurrency();
    return std::max(4, static_cast<int>(cores / 4));
}

WaitingDecoder::WaitingDecoder(const FfmpegTools& tools, const std::string& input, int threads)
    : process_(std::make_unique<ChildProcess>(waitingDecoderCommand(tools, input, threads), ChildInput::Pipe,
                                              ChildOutput::TwoPipes)) {}

FrameDecoder::FrameDecoder(const FfmpegTools& tools, const std::string& input, const VideoFacts& facts,
                           const DecodeOptions& options)
    : input_(input),
      frameBytes_(frameBytesOf(facts, options)),
      cropBytes_(cropBytesOf(options)),
      cropOnly_(options.cropOnly),
      process_(std::make_unique<ChildProcess>(decoderCommand(tools, input, facts, options), ChildInput::Null,
                                              options.crop && !options.cropOnly ? ChildOutput::TwoPipes
                                                                                : ChildOutput::Pipe)) {
    if (options.crop) startCrops();
}

FrameDecoder::FrameDecoder(WaitingDecoder waiting, const std::string& input, const VideoFacts& facts,
                           const DecodeOptions& options)
    : input_(input),
      frameBytes_(frameBytesOf(facts, options)),
      cropBytes_(cropBytesOf(options)),
      process_(std::move(waiting.process_)) {
    const std::string graph = cropGraph(facts, options);
    // A decoder that died already fails the write; reading its frames then
    // tells why.
    writeFully(process_->inputDescriptor(), graph.data(), graph.size());
    process_->closeInput();
    startCrops();
}

void FrameDecoder::startCrops() {
    // Crops outstanding stay below the relay's frames in flight plus
    // ffmpeg's lead of a frame or two, so eight always leave it room;
    // small crops get more, within 128 MB. A decoder of the crop alone is
    // read one crop at a time, as the frames it pairs with come: a few
    // absorb its jitter, within 32 MB.
    const std::size_t buffers =
        cropOnly_ ? std::clamp<std::size_t>((std::size_t{32} << 20) / cropBytes_, 2, 16)
                  : std::clamp<std::size_t>((std::size_t{128} << 20) / cropBytes_, 8, 16);
    crops_ = std::make_unique<CropReader>(
        cropOnly_ ? process_->outputDescriptor() : process_->secondOutputDescriptor(), cropBytes_, buffers);
}

FrameDecoder::~FrameDecoder() {
    if (crops_) {
        // Its thread may be inside a read: ending ffmpeg ends the stream.
        process_->kill();
        crops_.reset();
    }
}

bool FrameDecoder::nextCrop(uint32_t* crop) {
    int error = 0;
    const CropReader::Result result = crops_->next(crop, error);
    throwIfInterrupted();
    switch (result) {
        case CropReader::Result::Crop: return true;
        case CropReader::Result::End:
            // The only stream: its end is ffmpeg's, which says whether it failed.
            if (cropOnly_) finish();
            return false;
        case CropReader::Result::Partial: throw CliError(input_ + ": the decoder stopped inside a frame");
        case CropReader::Result::Failed: break;
    }
    throw CliError(input_ + ": reading the decoded frames failed: " + std::strerror(error));
}

bool FrameDecoder::next(void* frame) {
    const long got = readFully(process_->outputDescriptor(), frame, frameBytes_);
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
    if (!crops_) process_->closeOutput();
    const bool succeeded = process_->wait();
    if (crops_) {
        crops_->join();
        process_->closeOutput();
    }
    throwIfInterrupted();
    if (!succeeded) throw CliError(input_ + ": ffmpeg could not decode it: " + ffmpegReason(*process_, input_, input_));
}

std::string FrameDecoder::errorLine() const {
    const std::string line = process_->lastErrorLine();
    return line.empty() ? "" : ffmpegReason(*process_, input_, input_);
}

}  // namespace vanisk::cli
