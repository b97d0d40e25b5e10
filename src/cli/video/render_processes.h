// When the two ffmpeg processes of a `vanisk run` start.
//
// Each takes a tenth of a second to load, most of it binding the symbols of
// its libraries, and the probe takes as long. So a run goes through three
// moments, in this order:
//
//   1. Before the probe (the constructor): a run that may take the
//      rectangle-only path starts a decoder, which waits on its standard
//      input for the filter graph, and an encoder for a guess at the target,
//      a command written without the probe's answers, which waits for its
//      first frame. Any other run starts nothing yet.
//   2. After the probe and the plan (startAfterProbe), before the filter
//      starts: a rectangle-only run hands the waiting decoder its graph; any
//      other drops it (it is killed) and starts a decoder of its own at the
//      first call of decoder(), once the filter has started, so a setting or
//      start problem starts no ffmpeg. The encoder starts on a thread of its
//      own, which owns everything it reads: it asks ffmpeg which other streams
//      go along, then takes the waiting encoder when that one's command is the
//      one the target needs, or starts the target's own (and only then drops
//      the waiting one, whose end takes a few milliseconds).
//   3. At the first frame: decoder() and encoder(), which waits for 2.
//
// POSIX only.
#pragma once

#include <future>
#include <memory>
#include <optional>
#include <string>

#include "video/frame_decoder.h"
#include "video/frame_encoder.h"
#include "video/stream_copy.h"
#include "video/video_probe.h"

namespace vanisk::cli {

// What a run's processes need to know of the job.
struct ProcessJob {
    FfmpegTools tools;
    std::string input;
    std::string output;  // the name the user gave: stream choices depend on its container
    EncoderOptions encoder;
    AudioChoice audio = AudioChoice::Copy;
    int decoderThreads = 0;
};

class RenderProcesses {
public:
    // Moment 1: with a guess at the target, the decoder and the encoder load now.
    RenderProcesses(ProcessJob job, const std::optional<EncodeTarget>& guess);
    // Moment 2: how this run decodes, and the target; its other streams are
    // filled in on the encoder's thread.
    void startAfterProbe(const VideoFacts& facts, const DecodeOptions& decode, EncodeTarget target);
    // Moment 3: the decoder, started now when none runs yet.
    FrameDecoder& decoder();
    // Moment 3: the encoder, waited for at the first call.
    FrameEncoder& encoder();

private:
    ProcessJob job_;
    std::optional<WaitingDecoder> waitingDecoder_;
    std::optional<WaitingEncoder> waitingEncoder_;  // handed to the encoder's thread at moment 2
    std::optional<VideoFacts> facts_;
    DecodeOptions decode_;
    std::optional<FrameDecoder> decoder_;
    // Destroyed before the members it uses: its end waits for the thread.
    std::future<std::unique_ptr<FrameEncoder>> encoderStart_;
    std::unique_ptr<FrameEncoder> encoder_;
};

}  // namespace vanisk::cli
