/*
 * Renders one video by passing frames from a decoder through the filter to an encoder that writes
 * a temporary file. The checks and the probe come first because the filter and the encode target
 * need the probed size and rate. relayFrames then drives the three stages through callbacks. Every
 * failure leaves as an exception ahead of commit(), the last step before the closing progress
 * line.
 */
#include "video_render.h"


#include "atomic_output.h"
#include "cli_error.h"
#include "file_system.h"
#include "frame_relay.h"
#include "interrupt.h"
#include "progress_line.h"

namespace vanisk::cli {

void checkVideoInput(const std::string& input, const std::string& output) {
    const FileFacts facts = examineFile(input);
    if (!facts.exists) throw CliError(input + ": " + facts.error);
    if (facts.folder) throw CliError(input + ": is a folder, not a video file");
    // An empty output means none was given, so there is nothing to compare.
    if (!output.empty() && sameFile(input, output)) {
        throw CliError(output + ": the output is the input file; write to another file");
    }
}

RenderResult renderVideo(PluginModule& plugin, const RenderJob& job) {
    InterruptGuard interrupts;
    const FfmpegTools tools = findFfmpegTools();
    checkVideoInput(job.input, job.output);
    checkEncoderOptions(job.encoder);
    const VideoFacts facts = probeVideo(tools.ffprobe, job.input);
    throwIfInterrupted();

    // Built before the AtomicOutput, so a filter that cannot start ends the run before there is an
    // output to handle.
    FrameFilter filter(plugin, job.filter, facts.width, facts.height);
    EncodeTarget target;
    target.displayName = job.output;
    target.width = facts.width;
    target.height = facts.height;
    target.frameRate = facts.outputRate();
    target.sampleAspect = facts.sampleAspect;
    target.videoDelay = facts.videoDelay;
    target.streamSource = job.input;
    target.copiedStreams = streamsToCopy(tools, job.input, facts, job.output);

    AtomicOutput output(job.output);
    // ffmpeg writes the temporary file; ours is only its name until commit.
    output.closeStream();
    // Must be set before the encoder is constructed from target.
    target.path = output.temporaryPath();

    // Widened before multiplying, so the product is not computed in 32 bits.
    const std::size_t pixels = static_cast<std::size_t>(facts.width) * static_cast<std::size_t>(facts.height);
    ProgressLine progress(job.quiet, facts.outputFrames(), job.output);
    RenderResult result;
    try {
        // Both live inside the try block, so they are destroyed before the handler runs and before
        // commit().
        FrameDecoder decoder(tools, job.input, facts);
        FrameEncoder encoder(tools, job.encoder, target);
        FrameStages stages;
        // The callbacks hold references to these locals and are valid only within this block.
        stages.read = [&](uint32_t* frame) { return decoder.next(frame); };
        stages.process = [&](const uint32_t* source, uint32_t* destination) { filter.process(source, destination); };
        stages.write = [&](const uint32_t* frame) { encoder.write(frame); };
        stages.progress = [&](uint64_t frames) { progress.update(static_cast<int64_t>(frames)); };
        result.frames = static_cast<decltype(result.frames)>(relayFrames(pixels, stages));
        if (result.frames == 0) throw CliError(job.input + ": ffmpeg decoded no frame from it");
        // Has to come before commit(), which would otherwise publish a file still being written.
        encoder.finish();
    } catch (...) {
        progress.abandon();
        throw;
    }
    filter.end();
    // An interrupt after the last frame still prevents the commit.
    throwIfInterrupted();
    output.commit();
    progress.finish(result.frames);
    return result;
}

}  // namespace vanisk::cli
