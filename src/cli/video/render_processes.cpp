#include "video/render_processes.h"

#include <utility>

namespace vanisk::cli {

RenderProcesses::RenderProcesses(ProcessJob job) : job_(std::move(job)) {}

void RenderProcesses::startBeforeProbe(const EncodeTarget& guess) {
    waitingDecoder_.emplace(job_.tools, job_.input, job_.decoderThreads);
    waitingEncoder_.emplace(job_.tools, job_.encoder, guess);
}

void RenderProcesses::decodeWith(const VideoFacts& facts, const DecodeOptions& options) {
    facts_ = facts;
    decode_ = options;
    if (options.crop && waitingDecoder_) decoder_.emplace(std::move(*waitingDecoder_), job_.input, facts, options);
    waitingDecoder_.reset();
}

void RenderProcesses::startEncoder(EncodeTarget target, const VideoFacts& facts) {
    encoderStart_ = std::async(std::launch::async, [this, target = std::move(target), facts]() mutable {
        target.streams = carriedStreams(job_.tools, job_.input, facts, job_.output, job_.audio);
        target.allOtherStreams = carriesAllOtherStreams(target.streams, facts, job_.audio);
        target.otherAudioCodec = otherAudioCodecFor(job_.audio);
        if (waitingEncoder_ && waitingEncoder_->serves(job_.encoder, target)) {
            return std::make_unique<FrameEncoder>(std::move(*waitingEncoder_), job_.encoder, target);
        }
        auto encoder = std::make_unique<FrameEncoder>(job_.tools, job_.encoder, target);
        waitingEncoder_.reset();
        return encoder;
    });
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
