#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "system/atomic_output.h"
#include "app/cli_error.h"
#include "app/frame_window_check.h"
#include "app/motion_fill_look_ahead.h"
#include "app/motion_fill_stage.h"
#include "app/rectangle_note.h"
#include "system/file_system.h"
#include "app/run_options.h"

namespace vanisk::cli {

int runRawFrames(PluginModule& plugin, const RunCommandOptions& options) {
    const std::size_t frameBytes = static_cast<std::size_t>(options.width) * options.height * 4;
    const std::string frameSize = std::to_string(options.width) + "x" + std::to_string(options.height);
    const bool fromStdin = options.input == "-";
    const bool toStdout = options.output == "-";
    const std::string inputName = fromStdin ? std::string("standard input") : options.input;

    ClipFrames clip;
    bool readTwice = false;  // a plain file: the motion fill reads ahead in a second pass
    clip.firstFrame = options.filter.firstFrame;
    std::FILE* input = stdin;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> inputFile(nullptr, std::fclose);
    if (!fromStdin) {
        const FileFacts facts = examineFile(options.input);
        if (!facts.exists) throw CliError(options.input + ": " + facts.error);
        if (facts.folder) throw CliError(options.input + ": is a folder, not a file");
        // A plain file is checked before anything is written; a pipe can only
        // be found short at its end.
        if (facts.regular && facts.size % frameBytes != 0) {
            throw CliError(options.input + ": " + std::to_string(facts.size) + " bytes is not a whole number of " +
                           frameSize + " frames of " + std::to_string(frameBytes) + " bytes");
        }
        if (facts.regular) clip.count = static_cast<int64_t>(facts.size / frameBytes);
        readTwice = facts.regular;
        if (!toStdout && sameFile(options.input, options.output)) {
            throw CliError(options.output + ": the output is the input file");
        }
        inputFile.reset(std::fopen(options.input.c_str(), "rb"));
        if (!inputFile) throw CliError(options.input + ": " + std::strerror(errno));
        input = inputFile.get();
    }

    FrameFilter filter(plugin, options.filter, options.width, options.height);
    checkFrameWindows(filter, options.filter, clip, inputName);
    checkRectangleMoves(plugin, options.filter, options.width, options.height, options.allowMoved);
    std::unique_ptr<AtomicOutput> outputFile;
    std::FILE* output = stdout;
    if (!toStdout) {
        outputFile = std::make_unique<AtomicOutput>(options.output, options.existing);
        output = outputFile->stream();
    }

    std::vector<uint32_t> source(frameBytes / 4);
    std::vector<uint32_t> destination(frameBytes / 4);
    // The motion fill needs the frames up to `reach` after each one. A plain
    // file is read a second time, ahead, so that no frame waits (the
    // borrowers' bands are all it holds); standard input (or a pipe) can be
    // read once only, so there the frames wait, in a temporary file rather
    // than in memory: `reach + 1` whole frames of 1080p would take 780 MB at
    // the longest reach, and a disk takes them where memory may not.
    std::unique_ptr<MotionFillStage> motion;
    std::unique_ptr<MotionFillLookAhead> lookAhead;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> aheadFile(nullptr, std::fclose);
    if (options.motionFill) {
        const std::vector<MotionFillLogo> logos =
            motionFillLogos(plugin, options.filter, filter, *options.motionFill, options.width, options.height, 0, 0);
        if (readTwice) {
            aheadFile.reset(std::fopen(options.input.c_str(), "rb"));
            if (!aheadFile) throw CliError(options.input + ": " + std::strerror(errno));
            lookAhead = std::make_unique<MotionFillLookAhead>(options.motionFill->settings, logos, options.width,
                                                              options.height, AheadPicture::Whole, options.input);
            lookAhead->readAheadWith([&aheadFile, &options, frameBytes](uint32_t* picture) {
                const std::size_t got = std::fread(picture, 1, frameBytes, aheadFile.get());
                if (std::ferror(aheadFile.get())) {
                    throw CliError(options.input + ": reading failed: " + std::strerror(errno));
                }
                return got == frameBytes;
            });
        } else {
            motion = std::make_unique<MotionFillStage>(options.motionFill->settings, logos, options.width,
                                                       options.height, frameBytes / 4, nullptr,
                                                       WaitingFrames::InTemporaryFile);
        }
    }
    const auto write = [&](const uint32_t* frame) {
        if (std::fwrite(frame, 1, frameBytes, output) != frameBytes) {
            throw CliError(options.output + ": writing failed: " + std::strerror(errno));
        }
    };
    uint64_t frames = 0;
    for (;;) {
        const std::size_t got = std::fread(source.data(), 1, frameBytes, input);
        if (std::ferror(input)) throw CliError(inputName + ": reading failed: " + std::strerror(errno));
        if (got == 0) break;
        if (got < frameBytes) {
            throw CliError(inputName + ": ends with a partial frame of " + std::to_string(got) + " bytes; a " +
                           frameSize + " frame has " + std::to_string(frameBytes));
        }
        // A frame outside the window goes out as it came.
        const uint32_t* result = filter.processOrPass(source.data(), destination.data());
        ++frames;
        if (lookAhead) {
            // Blended into the picture the filter wrote, or passed.
            uint32_t* picture = result == source.data() ? source.data() : destination.data();
            lookAhead->complete(source.data(), result, picture);
        }
        // With the frames waiting, the frame that goes out is the one
        // `reach` before, once the frames after it have been seen.
        if (motion) result = motion->push(source.data(), result, result);
        if (result != nullptr) write(result);
    }
    if (motion) {
        while (const uint32_t* held = motion->drain()) write(held);
    }
    if (lookAhead) lookAhead->finish(static_cast<int64_t>(frames));
    // An empty input is almost always a failed step before this one (a
    // decoder that wrote nothing); an empty output would hide it.
    if (frames == 0) throw CliError(inputName + ": holds no frame; a " + frameSize + " frame has " +
                                    std::to_string(frameBytes) + " bytes");
    filter.end();
    if (outputFile) {
        outputFile->commit();
    } else if (std::fflush(stdout) != 0) {
        throw CliError(std::string("standard output: writing failed: ") + std::strerror(errno));
    }
    return 0;
}

}  // namespace vanisk::cli
