/*
 * Runs the filter over raw BGRA frames, from a file or standard input to a file or standard
 * output. The arguments are parsed into one options structure, the input is checked and opened,
 * and then each frame is read, filtered and written in turn until the input ends. A file output
 * goes through AtomicOutput and is committed only after the last frame and the filter's end, so
 * any exception before that leaves an existing output untouched.
 */
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "atomic_output.h"
#include "cli_error.h"
#include "commands.h"
#include "frame_filter.h"

namespace vanisk::cli {

namespace {

struct RunCommandOptions {
    FilterRunOptions filter;
    bool raw = false;
    // The size stays 0 without --raw; runRunCommand refuses such a run before the size is used.
    int32_t width = 0;
    int32_t height = 0;
    std::string input;
    std::string output;
};

RunCommandOptions parseRunOptions(ArgumentList& arguments) {
    RunCommandOptions options;
    std::vector<std::string> positional;
    while (!arguments.done()) {
        // Settings options are tried first, and the call takes them off the list itself; only what
        // it declines is matched against the run's own options.
        if (takeSettingsOption(arguments, options.filter.settings)) continue;
        const std::string option = arguments.take();
        if (option == "--raw") {
            options.raw = true;
            parseFrameSize(option, arguments.takeValue(option), options.width, options.height);
        } else if (option == "--first-frame") {
            // The allowed range is that of uint32_t, so the cast cannot cut the value.
            options.filter.firstFrame =
                static_cast<uint32_t>(parseIntegerOption(option, arguments.takeValue(option), 0, UINT32_MAX));
        } else if (option == "--trace") {
            options.filter.traceFile = arguments.takeValue(option);
            if (options.filter.traceFile.empty()) throw CliError("--trace: the file name is empty", kUsageStatus);
        } else if (option == "--seed") {
            options.filter.seed =
                static_cast<uint32_t>(parseIntegerOption(option, arguments.takeValue(option), 0, UINT32_MAX));
        } else if (option == "--") {
            while (!arguments.done()) positional.push_back(arguments.take());
        } else if (option.size() > 1 && option[0] == '-') {
            throw CliError("run: unknown option " + option, kUsageStatus);
        } else {
            // A lone "-" ends up here, because the test above asks for more than one character.
            // After "--", names that begin with a dash are taken as file names too.
            positional.push_back(option);
        }
    }
    if (positional.size() != 2) {
        throw CliError("run: expected INPUT and OUTPUT, got " + std::to_string(positional.size()) + " file names",
                       kUsageStatus);
    }
    options.input = positional[0];
    options.output = positional[1];
    return options;
}

// Reads up to `size` bytes; returns how many were read before the end of the input.
std::size_t readFully(std::FILE* stream, void* buffer, std::size_t size) {
    return std::fread(buffer, 1, size, stream);
}

int runRawFrames(PluginModule& plugin, const RunCommandOptions& options) {
    // The cast comes first so that the product is computed in size_t and not in 32-bit int. A
    // 1920x1080 frame has 8294400 bytes.
    const std::size_t frameBytes = static_cast<std::size_t>(options.width) * options.height * 4;
    const bool fromStdin = options.input == "-";
    const bool toStdout = options.output == "-";

    std::FILE* input = stdin;
    // Holds only a file opened here. It stays empty for standard input, which is therefore never
    // closed.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> inputFile(nullptr, std::fclose);
    if (!fromStdin) {
        struct stat status {};
        if (stat(options.input.c_str(), &status) != 0) {
            throw CliError(options.input + ": " + std::strerror(errno));
        }
        // Only a regular file has a size that tells its length, so a pipe is left to the partial
        // frame check in the loop. For 1920x1080, a file of 16588801 bytes is refused, being two
        // frames and one byte; an empty file passes and gives an empty output.
        if (S_ISREG(status.st_mode) && static_cast<std::size_t>(status.st_size) % frameBytes != 0) {
            throw CliError(options.input + ": " + std::to_string(status.st_size) +
                           " bytes is not a whole number of " + std::to_string(options.width) + "x" +
                           std::to_string(options.height) + " frames of " + std::to_string(frameBytes) + " bytes");
        }
        // Checked before anything is written, since the commit would replace the input with the
        // filtered frames.
        if (!toStdout && sameFile(options.input, options.output)) {
            throw CliError(options.output + ": the output is the input file");
        }
        inputFile.reset(std::fopen(options.input.c_str(), "rb"));
        if (!inputFile) throw CliError(options.input + ": " + std::strerror(errno));
        input = inputFile.get();
    }

    // Created before the output, so settings the filter refuses end the run before a temporary
    // file exists.
    FrameFilter filter(plugin, options.filter, options.width, options.height);
    std::unique_ptr<AtomicOutput> outputFile;
    std::FILE* output = stdout;
    if (!toStdout) {
        outputFile = std::make_unique<AtomicOutput>(options.output);
        output = outputFile->stream();
    }

    std::vector<uint32_t> source(frameBytes / 4);
    std::vector<uint32_t> destination(frameBytes / 4);
    for (;;) {
        const std::size_t got = readFully(input, source.data(), frameBytes);
        // Zero bytes can mean the end of the input or a read error; the ferror check after the
        // loop tells them apart.
        if (got == 0) break;
        if (got < frameBytes) {
            throw CliError(options.input + ": ends with a partial frame of " + std::to_string(got) +
                           " bytes; a " + std::to_string(options.width) + "x" + std::to_string(options.height) +
                           " frame has " + std::to_string(frameBytes));
        }
        filter.process(source.data(), destination.data());
        if (std::fwrite(destination.data(), 1, frameBytes, output) != frameBytes) {
            throw CliError(options.output + ": writing failed: " + std::strerror(errno));
        }
    }
    if (std::ferror(input)) throw CliError(options.input + ": reading failed: " + std::strerror(errno));
    // The filter is ended before the commit, so an exception from it still discards the file
    // output.
    filter.end();
    if (outputFile) {
        outputFile->commit();
    } else if (std::fflush(stdout) != 0) {
        // The last frames may still sit in the stdio buffer, so a full disk or closed pipe may
        // show only at this flush.
        throw CliError("standard output: writing failed: " + std::string(std::strerror(errno)));
    }
    return 0;
}

}  // namespace

int runRunCommand(PluginModule& plugin, ArgumentList& arguments) {
    // Parsing comes first, so an unknown option or a wrong number of file names is reported before
    // a missing --raw.
    const RunCommandOptions options = parseRunOptions(arguments);
    if (!options.raw) {
        throw CliError("run: video files need --raw WxH for now (raw BGRA frames)", kUsageStatus);
    }
    return runRawFrames(plugin, options);
}

}  // namespace vanisk::cli
