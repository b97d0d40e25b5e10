#include "video/render_processes.h"

#include <utility>

namespace vanisk::cli {

namespace {

// The encoder's thread: what goes along beside the video, then the waiting
// encoder where it serves the target, or the target's own. It reads only
// what it was handed.
std::unique_ptr<FrameEncoder> startEncoder(const ProcessJob& job, std::optional<WaitingEncoder> waiting,
                                           EncodeTarget target, const VideoFacts& facts) {
    target.streams = carriedStreams(job.tools, job.input, facts, job.output, job.audio);
    target.allOtherStreams = carriesAllOtherStreams(target.streams, facts, job.audio);
    target.otherAudioCodec = otherAudioCodecFor(job.audio);
    if (waiting && waiting->serves(job.encoder, target)) {
        return std::make_unique<FrameEncoder>(std::move(*waiting), job.encoder, target);
    }
    // `waiting` ends with this function, after the new encoder started.
    return std::make_unique<FrameEncoder>(job.tools, job.encoder, target);
}

}  // namespace

RenderProcesses::RenderProcesses(ProcessJob job, const std::optional<EncodeTarget>& guess) : job_(std::move(job)) {
    if (!guess) return;
    waitingDecoder_.emplace(job_.tools, job_.input, job_.decoderThreads);
    waitingEncoder_.emplace(job_.tools, job_.encoder, *guess);
}

void RenderProcesses::startAfterProbe(const VideoFacts& facts, const DecodeOptions& decode, EncodeTarget target) {
    facts_ = facts;
    decode_ = decode;
    if (decode.crop && waitingDecoder_) decoder_.emplace(std::move(*waitingDecoder_), job_.input, facts, decode);
    waitingDecoder_.reset();
    encoderStart_ = std::async(std::launch::async, startEncoder, job_, std::move(waitingEncoder_), std::move(target),
                               facts);
    waitingEncoder_.reset();
}

FrameDecoder& RenderProcesses::decoder() {
    if (!decoder_) decoder_.emplace(job_.tools, job_.input, *facts_, decode_);
    return *decoder_;
}

FrameEncoder& RenderProcesses::encoder() {
    if (!encoder_) encoder_ = encoderStart_.get();
    return *encoder_;
}

}  // namespace vanisk::cli
