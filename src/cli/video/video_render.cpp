#include "video/video_render.h"

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>

#include "app/cli_error.h"
#include "app/frame_window_check.h"
#include "app/rectangle_note.h"
#include "system/atomic_output.h"
#include "system/file_system.h"
#include "system/interrupt.h"
#include "video/ffmpeg_tools.h"
#include "video/frame_decoder.h"
#include "video/frame_encoder.h"
#include "video/frame_relay.h"
#include "video/frame_steps.h"
#include "video/motion_fill_relay.h"
#include "video/progress_line.h"
#include "video/rectangle_frames.h"
#include "video/render_processes.h"

namespace vanisk::cli {

namespace {

// What the summary line says was written: "libx264, yuv420p10le".
std::string writtenAs(const EncoderOptions& encoder, const VideoFacts& facts) {
    const std::string pixelFormat = chosenPixelFormat(encoder, facts.width, facts.height, facts.pixelFormat);
    return encoder.codec + (pixelFormat.empty() ? "" : ", " + pixelFormat);
}

// A damaged input (a truncated recording) gives fewer frames than it
// declares, or decoder errors: the output holds what could be read, and the
// run says so. Returns the exit status.
int reportDamage(const RenderJob& job, const VideoFacts& facts, int64_t frames, const std::string& decoderError) {
    const int64_t expected = facts.outputFrames();
    // A count from the header is exact; one from the duration may be a frame off.
    const int64_t slack = facts.frameCountExact && !facts.variableRate() ? 0 : 1;
    const bool shortened = expected > 0 && frames < expected - slack;
    if (!shortened && decoderError.empty()) return 0;
    std::string message = job.input + ": damaged: ";
    if (shortened) {
        message += std::to_string(frames) + " of the " + std::to_string(expected) + " frames it declares could be decoded";
    } else {
        message += "the decoder reported errors";
    }
    if (!decoderError.empty()) message += " (ffmpeg: " + decoderError + ")";
    message += "; " + job.output + " holds the " + std::to_string(frames) + " frames that could be read";
    if (!job.ignoreDamage) message += "; --ignore-damage accepts such an input";
    std::fprintf(stderr, "vanisk: %s%s\n", job.ignoreDamage ? "note: " : "", message.c_str());
    return job.ignoreDamage ? 0 : kDamagedInputStatus;
}

// The output's name, reserved first of all, so that swapped names or a
// protected file stop the run before any work. ffmpeg writes the temporary
// file; ours is only its name (or descriptor) until commit.
struct ReservedOutput {
    explicit ReservedOutput(const RenderJob& job)
        : muxer(muxerForName(job.output)), file(job.output, job.existing, !muxer.empty()) {
        file.closeStream();
    }
    std::string muxer;
    AtomicOutput file;
};

// What every target says of the file ffmpeg writes and of the streams' source.
EncodeTarget outputTarget(const RenderJob& job, const ReservedOutput& output) {
    EncodeTarget target;
    target.path = output.file.temporaryPath();
    target.muxer = output.file.unnamed() ? output.muxer : "";
    target.displayName = job.output;
    target.streamSource = job.input;
    return target;
}

// What the encoder is told before the probe answers, where the run may take
// the rectangle-only path: the frames in a YUV format of their own (the pipe
// says which), the video at the source's start, progressive, every other
// stream along. Where the probe shows otherwise, the encoder started for it
// is not the one needed, and the run starts that. None: nothing starts early.
std::optional<EncodeTarget> earlyGuess(const RenderJob& job, const ReservedOutput& output) {
    if (!mayRunRectangleOnly(job)) return std::nullopt;
    EncodeTarget guess = outputTarget(job, output);
    guess.yuvInput = yuvFormatFor("yuv420p", "", "");
    guess.allOtherStreams = true;
    guess.otherAudioCodec = otherAudioCodecFor(job.audio);
    return guess;
}

// What the encoder is told once the probe answered; the streams that go
// along are asked of ffmpeg on the encoder's own thread.
EncodeTarget targetFor(const RenderJob& job, const ReservedOutput& output, const VideoFacts& facts,
                       const std::optional<RectangleOnly>& rectangle) {
    EncodeTarget target = outputTarget(job, output);
    target.width = facts.width;
    target.height = facts.height;
    target.frameRate = facts.outputRate();
    target.sampleAspect = facts.sampleAspect;
    target.videoDelay = facts.videoDelay;
    if (rectangle) target.yuvInput = rectangle->yuv;
    target.sourcePixelFormat = facts.pixelFormat;
    target.colourMatrix = facts.colourMatrix;
    target.colourRange = facts.colourRange;
    target.colourPrimaries = facts.colourPrimaries;
    target.colourTransfer = facts.colourTransfer;
    target.fieldOrder = facts.fieldOrder;
    target.sourceBitRate = facts.bitRate;
    return target;
}

// Whole BGRA frames, or with a crop the YUV frames and the crop beside them.
DecodeOptions decodeFor(const std::optional<RectangleOnly>& rectangle, int threads) {
    DecodeOptions decode;
    decode.threads = threads;
    if (rectangle) {
        decode.crop = rectangle->crop;
        decode.stacked = rectangle->stacked;
        decode.yuv = rectangle->yuv;
    }
    return decode;
}

// The filter, started on frames of the crop's size or the frame's, with its
// frame windows and rectangles checked against the clip.
FrameFilter startFilter(PluginModule& plugin, const RenderJob& job, const VideoFacts& facts,
                        const std::optional<RectangleOnly>& rectangle) {
    FrameFilter filter = rectangle ? FrameFilter(plugin, rectangle->filter, rectangle->crop.width, rectangle->crop.height)
                                   : FrameFilter(plugin, job.filter, facts.width, facts.height);
    ClipFrames clip;
    clip.firstFrame = job.filter.firstFrame;
    clip.count = facts.outputFrames();
    clip.countExact = facts.frameCountExact && !facts.variableRate();
    checkFrameWindows(filter, job.filter, clip, job.input);
    checkRectangleMoves(plugin, job.filter, facts.width, facts.height, job.allowMoved);
    return filter;
}

// What the relay needs of a run beside its stages.
struct RelayContext {
    PluginModule& plugin;
    const RenderJob& job;
    const VideoFacts& facts;
    FrameFilter& filter;
    FrameDecoder& decoder;
    LookAheadDecoding lookAhead;  // the motion fill's second decoder reads as the relay's does
};

// The motion fill's pictures pasted back into the whole YUV frame: only the
// parts the instances change.
std::function<void(const uint32_t*, uint32_t*)> cropPaster(const RectangleOnly& plan, const VideoFacts& facts) {
    return [crop = plan.crop, yuv = plan.yuv, width = facts.width, height = facts.height, pastes = plan.pastes,
            scratch = std::vector<uint32_t>(largestPaste(plan.pastes))](const uint32_t* picture,
                                                                         uint32_t* frame) mutable {
        for (const CropPaste& paste : pastes) {
            pasteCropPart(picture, crop.width, paste, yuv, reinterpret_cast<uint8_t*>(frame), width, height,
                          scratch.data());
        }
    };
}

// The rectangle-only run: the relay carries the whole YUV frames; the crops
// come on their own, and the filtered crop is pasted into the frame it came
// with. Returns the frames relayed.
int64_t relayCrops(const RelayContext& run, const RectangleOnly& plan, FrameRelayStages stages) {
    const RenderJob& job = run.job;
    const VideoFacts& facts = run.facts;
    CropStep step(run.filter, run.decoder, plan.crop, plan.yuv, facts.width, facts.height, job.input, plan.pastes);
    stages.step = std::ref(step);
    const std::size_t words = (yuvFrameBytes(plan.yuv, facts.width, facts.height) + 3) / 4;
    std::unique_ptr<MotionFillRelay> motion;
    if (job.motionFill) {
        motion = std::make_unique<MotionFillRelay>(
            job.motionFill->settings,
            motionFillLogos(run.plugin, job.filter, run.filter, *job.motionFill, facts.width, facts.height, plan.crop.x,
                            plan.crop.y),
            plan.crop.width, plan.crop.height, run.lookAhead, cropPaster(plan, facts));
        motion->insertInto(stages, [&step](uint32_t*, const uint32_t*) {
            return FilteredPictures{step.sourceCrop(), step.filteredCrop()};
        });
    }
    const auto frames = static_cast<int64_t>(relayFrames(words, 0, stages));
    if (motion) motion->finish(frames);
    return frames;
}

// The full-frame run: each BGRA frame filtered into a spare buffer.
int64_t relayWholeFrames(const RelayContext& run, FrameRelayStages stages) {
    const RenderJob& job = run.job;
    const VideoFacts& facts = run.facts;
    stages.step = wholeFrameStep(run.filter);
    const std::size_t pixels = static_cast<std::size_t>(facts.width) * static_cast<std::size_t>(facts.height);
    std::unique_ptr<MotionFillRelay> motion;
    if (job.motionFill) {
        motion = std::make_unique<MotionFillRelay>(
            job.motionFill->settings,
            motionFillLogos(run.plugin, job.filter, run.filter, *job.motionFill, facts.width, facts.height, 0, 0),
            facts.width, facts.height, run.lookAhead);
        motion->insertInto(stages, [](uint32_t* decoded, const uint32_t* stepped) {
            return FilteredPictures{decoded, stepped};
        });
    }
    const auto frames = static_cast<int64_t>(relayFrames(pixels, pixels, stages));
    if (motion) motion->finish(frames);
    return frames;
}

struct Relayed {
    int64_t frames = 0;
    std::string decoderError;  // what ffmpeg said of a damaged input
};

// Every frame from the decoder through the filter into the encoder, which
// then finishes its file.
Relayed relayEveryFrame(PluginModule& plugin, const RenderJob& job, const VideoFacts& facts,
                        const std::optional<RectangleOnly>& rectangle, FrameFilter& filter,
                        RenderProcesses& processes, const LookAheadDecoding& lookAhead, ProgressLine& progress) {
    FrameDecoder& decoder = processes.decoder();
    FrameRelayStages stages;
    stages.read = [&decoder](uint32_t* frame) { return decoder.next(frame); };
    stages.write = [&processes](const uint32_t* frame) { processes.encoder().write(frame); };
    stages.progress = [&progress](uint64_t done) { progress.update(static_cast<int64_t>(done)); };
    const RelayContext run{plugin, job, facts, filter, decoder, lookAhead};
    Relayed relayed;
    relayed.frames = rectangle ? relayCrops(run, *rectangle, std::move(stages)) : relayWholeFrames(run, std::move(stages));
    if (relayed.frames == 0) {
        throw CliError(job.input + ": ffmpeg decoded no frame from it" +
                       (decoder.errorLine().empty() ? "" : " (" + decoder.errorLine() + ")"));
    }
    relayed.decoderError = decoder.errorLine();
    processes.encoder().finish();
    return relayed;
}

}  // namespace

void checkVideoInput(const std::string& input, const std::string& output) {
    const FileFacts facts = examineFile(input);
    if (!facts.exists) throw CliError(input + ": " + facts.error);
    if (facts.folder) throw CliError(input + ": is a folder, not a video file");
    if (!output.empty() && sameFile(input, output)) {
        throw CliError(output + ": the output is the input file; write to another file");
    }
}

int renderVideo(PluginModule& plugin, const RenderJob& job) {
    InterruptGuard interrupts;
    const FfmpegTools tools = findFfmpegTools();
    checkVideoInput(job.input, job.output);
    checkEncoderOptions(job.encoder);
    ReservedOutput output(job);
    const int decoderThreads = decoderThreadsBesideEncoder();
    RenderProcesses processes(ProcessJob{tools, job.input, job.output, job.encoder, job.audio, decoderThreads},
                              earlyGuess(job, output));
    const VideoFacts facts = probeVideo(tools.ffprobe, job.input);
    throwIfInterrupted();
    const std::optional<RectangleOnly> rectangle = planRectangleOnly(plugin, job, facts);
    const DecodeOptions decode = decodeFor(rectangle, decoderThreads);
    processes.startAfterProbe(facts, decode, targetFor(job, output, facts, rectangle));
    FrameFilter filter = startFilter(plugin, job, facts, rectangle);
    ProgressLine progress(job.quiet, facts.outputFrames(), job.output);
    Relayed relayed;
    try {
        relayed = relayEveryFrame(plugin, job, facts, rectangle, filter, processes,
                                  LookAheadDecoding{tools, job.input, facts, decode}, progress);
    } catch (...) {
        progress.abandon();
        throw;
    }
    filter.end();
    throwIfInterrupted();
    output.file.commit();
    progress.finish(relayed.frames, writtenAs(job.encoder, facts));
    return reportDamage(job, facts, relayed.frames, relayed.decoderError);
}

}  // namespace vanisk::cli
