// When the two ffmpeg processes of a `vanisk run` start.
//
// Each takes a tenth of a second to load, most of it binding the symbols of
// its libraries, and the probe takes as long. So a run that may take the
// rectangle-only path starts both before the probe: the decoder waits on its
// standard input for the filter graph, the encoder for its first frame, with
// a command written without the probe's answers. Then, in this order:
//
//   1. decodeWith(), after the probe and the plan: a rectangle-only run hands
//      the waiting decoder its graph; any other run drops it (it is killed)
//      and starts a decoder of its own at the first call of decoder(), once
//      the filter has started, so a setting or start problem starts no ffmpeg.
//   2. startEncoder(), before the filter starts: on a thread of its own, asks
//      ffmpeg which other streams go along, then takes the waiting encoder
//      when its command is the one the target needs, or starts that one (and
//      only then drops the waiting one, whose end takes a few milliseconds).
//   3. encoder(), at the first frame written: waits for 2.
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
    explicit RenderProcesses(ProcessJob job);
    // Before the probe: loads a decoder and an encoder for this guess at the
    // target (see the file's comment).
    void startBeforeProbe(const EncodeTarget& guess);
    // Step 1: how this run decodes.
    void decodeWith(const VideoFacts& facts, const DecodeOptions& options);
    // Step 2: the target's other streams are filled in on the encoder's thread.
    void startEncoder(EncodeTarget target, const VideoFacts& facts);
    // The decoder of step 1, started now when none runs yet.
    FrameDecoder& decoder();
    // The encoder of step 2, waited for at the first call.
    FrameEncoder& encoder();

private:
    ProcessJob job_;
    std::optional<WaitingDecoder> waitingDecoder_;
    std::optional<WaitingEncoder> waitingEncoder_;  // touched only on the encoder's thread once it runs
    std::optional<VideoFacts> facts_;
    DecodeOptions decode_;
    std::optional<FrameDecoder> decoder_;
    // Destroyed before the members it uses: its end waits for the thread.
    std::future<std::unique_ptr<FrameEncoder>> encoderStart_;
    std::unique_ptr<FrameEncoder> encoder_;
};

}  // namespace vanisk::cli
