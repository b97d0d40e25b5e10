#include "video/video_render.h"

#include <cstring>
#include <optional>
#include <vector>

#include "system/atomic_output.h"
#include "app/cli_error.h"
#include "system/file_system.h"
#include "video/frame_relay.h"
#include "system/interrupt.h"
#include "plugin/preview_rectangle.h"
#include "video/progress_line.h"
#include "video/rectangle_frames.h"

namespace vanisk::cli {

void checkVideoInput(const std::string& input, const std::string& output) {
    const FileFacts facts = examineFile(input);
    if (!facts.exists) throw CliError(input + ": " + facts.error);
    if (facts.folder) throw CliError(input + ": is a folder, not a video file");
    if (!output.empty() && sameFile(input, output)) {
        throw CliError(output + ": the output is the input file; write to another file");
    }
}

std::optional<RectangleOnly> planRectangleOnly(PluginModule& plugin, const RenderJob& job, const VideoFacts& facts) {
    if (chosenPixelFormat(job.encoder, facts.width, facts.height) != "yuv420p") return std::nullopt;
    if (facts.pixelFormat != "yuv420p" || facts.variableRate()) return std::nullopt;
    // ffmpeg turns the crop into BGRA with the matrix the clip names, and
    // the crop comes back with BT.601's in limited range: only where those
    // agree does the crop fit seamlessly into the untouched rest.
    const std::string& matrix = facts.colourMatrix;
    if (!(matrix.empty() || matrix == "unknown" || matrix == "smpte170m" || matrix == "bt470bg")) return std::nullopt;
    if (!(facts.colourRange.empty() || facts.colourRange == "unknown" || facts.colourRange == "tv")) return std::nullopt;
    // The trace describes the frames the filter sees; it keeps the full ones.
    if (!job.filter.traceFile.empty()) return std::nullopt;
    LogoRectangle logo;
    try {
        logo = findLogoRectangle(plugin, job.filter.settings, facts.width, facts.height);
    } catch (const CliError&) {
        return std::nullopt;
    }
    RectangleOnly plan;
    if (!evenCropAround(logo, facts.width, facts.height, plan.crop)) return std::nullopt;
    plan.filter = job.filter;
    // One last Config call puts the rectangle where it lies in the crop.
    plan.filter.settings.settings.emplace_back("--x", std::to_string(logo.x - plan.crop.x));
    plan.filter.settings.settings.emplace_back("--y", std::to_string(logo.y - plan.crop.y));
    return plan;
}

void renderVideo(PluginModule& plugin, const RenderJob& job) {
    InterruptGuard interrupts;
    const FfmpegTools tools = findFfmpegTools();
    checkVideoInput(job.input, job.output);
    checkEncoderOptions(job.encoder);
    const VideoFacts facts = probeVideo(tools.ffprobe, job.input);
    throwIfInterrupted();

    const std::optional<RectangleOnly> plan = planRectangleOnly(plugin, job, facts);
    FrameFilter filter = plan ? FrameFilter(plugin, plan->filter, plan->crop.width, plan->crop.height)
                              : FrameFilter(plugin, job.filter, facts.width, facts.height);
    EncodeTarget target;
    target.displayName = job.output;
    target.width = facts.width;
    target.height = facts.height;
    target.frameRate = facts.outputRate();
    target.sampleAspect = facts.sampleAspect;
    target.videoDelay = facts.videoDelay;
    target.yuv420Input = plan.has_value();
    target.colourMatrix = facts.colourMatrix;
    target.colourRange = facts.colourRange;
    target.streamSource = job.input;
    target.copiedStreams = streamsToCopy(tools, job.input, facts, job.output);

    AtomicOutput output(job.output);
    // ffmpeg writes the temporary file; ours is only its name until commit.
    output.closeStream();
    target.path = output.temporaryPath();

    const std::size_t pixels = static_cast<std::size_t>(facts.width) * static_cast<std::size_t>(facts.height);
    ProgressLine progress(job.quiet, facts.outputFrames(), job.output);
    uint64_t framesDone = 0;
    try {
        DecodeOptions decode;
        if (plan) decode.crop = plan->crop;
        FrameDecoder decoder(tools, job.input, facts, decode);
        FrameEncoder encoder(tools, job.encoder, target);
        FrameStages stages;
        stages.write = [&](const uint32_t* frame) { encoder.write(frame); };
        stages.progress = [&](uint64_t frames) { progress.update(static_cast<int64_t>(frames)); };
        if (!plan) {
            stages.read = [&](uint32_t* frame) { return decoder.next(frame); };
            stages.process = [&](const uint32_t* source, uint32_t* destination) {
                filter.process(source, destination);
            };
            framesDone = relayFrames(pixels, stages);
        } else {
            // The relay carries yuv420p frames; the crops come on their own.
            const std::size_t yuvBytes = yuv420FrameBytes(facts.width, facts.height);
            const std::size_t yuvWords = (yuvBytes + 3) / 4;
            const std::size_t cropPixels =
                static_cast<std::size_t>(plan->crop.width) * static_cast<std::size_t>(plan->crop.height);
            std::vector<uint32_t> filtered(cropPixels);
            std::vector<uint32_t> crop(cropPixels);
            stages.read = [&](uint32_t* frame) { return decoder.next(frame); };
            stages.process = [&](const uint32_t* source, uint32_t* destination) {
                if (!decoder.nextCrop(crop.data())) throw CliError(job.input + ": the decoder stopped inside a frame");
                filter.process(crop.data(), filtered.data());
                std::memcpy(destination, source, yuvBytes);
                pasteBgraIntoYuv420(filtered.data(), plan->crop, reinterpret_cast<uint8_t*>(destination), facts.width,
                                    facts.height);
            };
            framesDone = relayFrames(yuvWords, yuvWords, stages);
        }
        if (framesDone == 0) throw CliError(job.input + ": ffmpeg decoded no frame from it");
        encoder.finish();
    } catch (...) {
        progress.abandon();
        throw;
    }
    filter.end();
    throwIfInterrupted();
    output.commit();
    progress.finish(static_cast<int64_t>(framesDone));
}

}  // namespace vanisk::cli
