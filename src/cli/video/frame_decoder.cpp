#include "video/frame_decoder.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "app/cli_error.h"
#include "system/interrupt.h"

namespace vanisk::cli {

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
    // The crop is converted alone, with the matrix and range the clip is
    // tagged with; the whole frame stays in the source's format (the scaler
    // before it passes frames of that size and format through untouched).
    // Without the format before the split, the graph may convert the whole
    // frame to BGRA for the crop's sake and hand the encoder it back.
    const CropRectangle& crop = *options.crop;
    command.emplace_back("-filter_complex");
    command.push_back("[" + stream + "]" + filters + ",format=" + options.yuv.pixelFormat +
                      ",split=2[full][rect];[rect]crop=" + std::to_string(crop.width) + ":" +
                      std::to_string(crop.height) + ":" + std::to_string(crop.x) + ":" + std::to_string(crop.y) +
                      ":exact=1,format=bgra[crop]");
    addOutput("[full]", options.yuv.pixelFormat.c_str(), "pipe:1");
    addOutput("[crop]", "bgra", "pipe:3");
    return command;
}

}  // namespace

FrameDecoder::FrameDecoder(const FfmpegTools& tools, const std::string& input, const VideoFacts& facts,
                           const DecodeOptions& options)
    : input_(input),
      frameBytes_(options.crop ? yuvFrameBytes(options.yuv, facts.width, facts.height)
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
    if (!succeeded) throw CliError(input_ + ": ffmpeg could not decode it: " + ffmpegReason(process_, input_, input_));
}

std::string FrameDecoder::errorLine() const {
    const std::string line = process_.lastErrorLine();
    return line.empty() ? "" : ffmpegReason(process_, input_, input_);
}

}  // namespace vanisk::cli
