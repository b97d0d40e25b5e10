#include "video/video_render.h"

#include <cstdio>
#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

#include "app/cli_error.h"
#include "app/frame_window_check.h"
#include "app/rectangle_note.h"
#include "filter/settings_table.h"
#include "plugin/preview_rectangle.h"
#include "system/atomic_output.h"
#include "system/file_system.h"
#include "system/interrupt.h"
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

// What the encoder is told before the probe answers: the frames in a YUV
// format of their own (the pipe says which), the video at the source's start,
// progressive, every other stream along. Where the probe shows otherwise, the
// encoder started for it is not the one needed, and the run starts that.
EncodeTarget guessedTarget(const RenderJob& job, const AtomicOutput& output, const std::string& muxer) {
    EncodeTarget guess;
    guess.path = output.temporaryPath();
    guess.muxer = output.unnamed() ? muxer : "";
    guess.displayName = job.output;
    guess.yuvInput = yuvFormatFor("yuv420p", "", "");
    guess.streamSource = job.input;
    guess.allOtherStreams = true;
    guess.otherAudioCodec = otherAudioCodecFor(job.audio);
    return guess;
}

// What the encoder is told once the probe answered; the streams that go
// along are asked of ffmpeg on the encoder's own thread.
EncodeTarget targetFor(const RenderJob& job, const AtomicOutput& output, const std::string& muxer,
                       const VideoFacts& facts, const std::optional<RectangleOnly>& rectangle) {
    EncodeTarget target;
    target.path = output.temporaryPath();
    target.muxer = output.unnamed() ? muxer : "";
    target.displayName = job.output;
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
    target.streamSource = job.input;
    return target;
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

std::optional<RectangleOnly> planRectangleOnly(PluginModule& plugin, const RenderJob& job, const VideoFacts& facts) {
    const std::optional<YuvFormat> yuv = yuvFormatFor(facts.pixelFormat, facts.colourMatrix, facts.colourRange);
    if (!yuv) return std::nullopt;
    if (chosenPixelFormat(job.encoder, facts.width, facts.height, facts.pixelFormat) != yuv->pixelFormat) {
        return std::nullopt;
    }
    if (facts.variableRate()) return std::nullopt;
    // The trace describes the frames the filter sees; it keeps the full ones.
    if (!job.filter.traceFile.empty()) return std::nullopt;
    // A chain's crop holds every instance's rectangle: each instance changes
    // its own rectangle alone, so the crop's frame passes the chain as the
    // whole frame would.
    std::vector<ChainLink> links = chainLinks(job.filter);
    std::vector<LogoRectangle> logos;
    try {
        for (const ChainLink& link : links) logos.push_back(findLogoRectangle(plugin, link.settings, facts.width, facts.height));
    } catch (const CliError&) {
        return std::nullopt;
    }
    RectangleOnly plan;
    std::vector<CropRectangle> parts(logos.size());
    for (std::size_t i = 0; i < logos.size(); ++i) {
        if (!evenCropAround(logos[i], facts.width, facts.height, parts[i])) return std::nullopt;
    }
    // The motion fill needs the band around each logo in the crop.
    LogoRectangle around = boundingRectangle(logos);
    if (job.motionFill) {
        const int32_t margin = job.motionFill->margin;
        const int32_t left = std::max(0, around.x - margin), top = std::max(0, around.y - margin);
        const int32_t right = std::min(facts.width, around.x + around.width + margin);
        const int32_t bottom = std::min(facts.height, around.y + around.height + margin);
        around = LogoRectangle{left, top, right - left, bottom - top};
    }
    if (!evenCropAround(around, facts.width, facts.height, plan.crop)) return std::nullopt;
    plan.yuv = *yuv;
    plan.filter = job.filter;
    // Where the frame's point (0, 0) lies in the crop, for each instance: the
    // crop's corner, or, with parts of the frame stacked, its part's place.
    std::vector<int32_t> shiftX(logos.size(), -plan.crop.x);
    std::vector<int32_t> shiftY(logos.size(), -plan.crop.y);
    std::vector<std::size_t> groupOf;
    const std::vector<CropRectangle> groups = groupOverlapping(parts, groupOf);
    int32_t stackWidth = 0;
    int64_t stackHeight = 0;
    for (const CropRectangle& group : groups) {
        stackWidth = std::max(stackWidth, group.width);
        stackHeight += group.height;
    }
    // Logos far apart (opposite corners) go as their parts alone, stacked,
    // rather than with the picture between them, where that halves the
    // pixels at least; the motion fill works on the band around the logos in
    // one crop.
    if (groups.size() > 1 && !job.motionFill &&
        stackWidth * stackHeight * 2 <= static_cast<int64_t>(plan.crop.width) * plan.crop.height) {
        int32_t top = 0;
        std::vector<int32_t> groupTop;
        for (const CropRectangle& group : groups) {
            groupTop.push_back(top);
            top += group.height;
        }
        plan.stacked = groups;
        plan.crop = {0, 0, stackWidth, static_cast<int32_t>(stackHeight)};
        for (std::size_t i = 0; i < logos.size(); ++i) {
            shiftX[i] = -groups[groupOf[i]].x;
            shiftY[i] = groupTop[groupOf[i]] - groups[groupOf[i]].y;
        }
    }
    // Only the instances' parts go back: a chain's crop may hold the picture
    // between them, the motion fill's the band around them, and those pixels
    // would only make the round trip through BGRA.
    for (std::size_t i = 0; i < logos.size() && (logos.size() > 1 || job.motionFill); ++i) {
        plan.pastes.push_back(CropPaste{parts[i], parts[i].x + shiftX[i], parts[i].y + shiftY[i]});
    }
    // One last Config call puts each rectangle where it lies in the crop.
    for (std::size_t i = 0; i < links.size(); ++i) {
        links[i].settings.settings.emplace_back(optionOf(&FilterInstance::logoX), std::to_string(logos[i].x + shiftX[i]));
        links[i].settings.settings.emplace_back(optionOf(&FilterInstance::logoY), std::to_string(logos[i].y + shiftY[i]));
    }
    plan.filter.chain = links;
    return plan;
}

bool mayRunRectangleOnly(const RenderJob& job) {
    if (!job.filter.traceFile.empty()) return false;
    // An encoder that writes a format of its own for every source (RGB,
    // packed) takes whole BGRA frames.
    const CodecFacts* codec = findCodec(job.encoder.codec);
    const bool ownFormat = job.encoder.pixelFormat.empty() && codec != nullptr && !codec->keepsSourceFormat;
    const std::string written = ownFormat ? codec->pixelFormat : job.encoder.pixelFormat;
    return written.empty() || yuvFormatFor(written, "", "").has_value();
}

int renderVideo(PluginModule& plugin, const RenderJob& job) {
    InterruptGuard interrupts;
    const FfmpegTools tools = findFfmpegTools();
    checkVideoInput(job.input, job.output);
    checkEncoderOptions(job.encoder);
    // First of all, so that swapped names or a protected file stop the run
    // before any work. ffmpeg writes the temporary file; ours is only its
    // name (or descriptor) until commit.
    const std::string muxer = muxerForName(job.output);
    AtomicOutput output(job.output, job.existing, !muxer.empty());
    output.closeStream();

    const int decoderThreads = decoderThreadsBesideEncoder();
    RenderProcesses processes(ProcessJob{tools, job.input, job.output, job.encoder, job.audio, decoderThreads});
    if (mayRunRectangleOnly(job)) processes.startBeforeProbe(guessedTarget(job, output, muxer));
    const VideoFacts facts = probeVideo(tools.ffprobe, job.input);
    throwIfInterrupted();

    const std::optional<RectangleOnly> rectangle = planRectangleOnly(plugin, job, facts);
    DecodeOptions decode;
    decode.threads = decoderThreads;
    if (rectangle) {
        decode.crop = rectangle->crop;
        decode.stacked = rectangle->stacked;
        decode.yuv = rectangle->yuv;
    }
    processes.decodeWith(facts, decode);
    processes.startEncoder(targetFor(job, output, muxer, facts, rectangle), facts);
    FrameFilter filter = rectangle ? FrameFilter(plugin, rectangle->filter, rectangle->crop.width, rectangle->crop.height)
                                   : FrameFilter(plugin, job.filter, facts.width, facts.height);
    ClipFrames clip;
    clip.firstFrame = job.filter.firstFrame;
    clip.count = facts.outputFrames();
    clip.countExact = facts.frameCountExact && !facts.variableRate();
    checkFrameWindows(filter, job.filter, clip, job.input);
    checkRectangleMoves(plugin, job.filter, facts.width, facts.height, job.allowMoved);

    ProgressLine progress(job.quiet, facts.outputFrames(), job.output);
    int64_t frames = 0;
    std::string decoderError;
    try {
        FrameDecoder& decoder = processes.decoder();
        FrameRelayStages stages;
        stages.read = [&](uint32_t* frame) { return decoder.next(frame); };
        stages.write = [&](const uint32_t* frame) { processes.encoder().write(frame); };
        stages.progress = [&](uint64_t done) { progress.update(static_cast<int64_t>(done)); };
        const std::function<void(const uint32_t*)> write = stages.write;
        std::unique_ptr<MotionFillRelay> motion;
        if (rectangle) {
            // The relay carries the whole YUV frames; the crops come on their
            // own, and the filtered crop is pasted into the frame it came with.
            CropStep step(filter, decoder, rectangle->crop, rectangle->yuv, facts.width, facts.height, job.input,
                          rectangle->pastes);
            stages.step = std::ref(step);
            const std::size_t words = (yuvFrameBytes(rectangle->yuv, facts.width, facts.height) + 3) / 4;
            if (job.motionFill) {
                const CropRectangle crop = rectangle->crop;
                const YuvFormat yuv = rectangle->yuv;
                motion = std::make_unique<MotionFillRelay>(
                    *job.motionFill, motionFillLogos(plugin, job.filter, facts.width, facts.height, crop.x, crop.y),
                    crop.width, crop.height, words,
                    [crop, yuv, &facts, pastes = rectangle->pastes,
                     scratch = std::vector<uint32_t>(largestPaste(rectangle->pastes))](const uint32_t* picture,
                                                                                      uint32_t* frame) mutable {
                        for (const CropPaste& paste : pastes) {
                            pasteCropPart(picture, crop.width, paste, yuv, reinterpret_cast<uint8_t*>(frame),
                                          facts.width, facts.height, scratch.data());
                        }
                    });
                motion->insertInto(stages, [&step](uint32_t*, const uint32_t*) {
                    return FilteredPictures{step.sourceCrop(), step.filteredCrop()};
                });
            }
            frames = static_cast<int64_t>(relayFrames(words, 0, stages));
        } else {
            stages.step = wholeFrameStep(filter);
            const std::size_t pixels = static_cast<std::size_t>(facts.width) * static_cast<std::size_t>(facts.height);
            if (job.motionFill) {
                motion = std::make_unique<MotionFillRelay>(
                    *job.motionFill, motionFillLogos(plugin, job.filter, facts.width, facts.height, 0, 0), facts.width,
                    facts.height, pixels);
                motion->insertInto(stages, [](uint32_t* decoded, const uint32_t* stepped) {
                    return FilteredPictures{decoded, stepped};
                });
            }
            frames = static_cast<int64_t>(relayFrames(pixels, pixels, stages));
        }
        if (motion) motion->finish(write);
        if (frames == 0) {
            throw CliError(job.input + ": ffmpeg decoded no frame from it" +
                           (decoder.errorLine().empty() ? "" : " (" + decoder.errorLine() + ")"));
        }
        decoderError = decoder.errorLine();
        processes.encoder().finish();
    } catch (...) {
        progress.abandon();
        throw;
    }
    filter.end();
    throwIfInterrupted();
    output.commit();
    progress.finish(frames, writtenAs(job.encoder, facts));
    return reportDamage(job, facts, frames, decoderError);
}

}  // namespace vanisk::cli
