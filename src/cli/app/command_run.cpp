/*
 * Turns the words after `run` into one set of options and hands it to one of three paths: raw
 * frames, an image sequence or a video file. Parsing comes first; video options are only
 * recognised there and set aside in order, not interpreted. The filter chain is then built from
 * the script and the parsed filter settings, before a path is chosen. The words set aside reach
 * the video path alone, and the other two refuse them.
 */
#include <algorithm>
#include <cstdio>
#include <iterator>
#include <vector>

#include "app/cli_error.h"
#include "app/command_arguments.h"
#include "app/commands.h"
#include "app/motion_fill_options.h"
#include "app/run_chain.h"
#include "app/run_options.h"

namespace vanisk::cli {

namespace {

// The options of the video path, which parses them itself.
bool isVideoOption(const std::string& option, bool withValue) {
    // An option must stand in the list that fits it: a value option among the flags would leave
    // its value behind in the words. Matching is by the whole word, so `--crf=18` is not found
    // here.
    static const char* const kWithValue[] = {"--codec", "--crf", "--bitrate", "--preset", "--pix-fmt", "--audio"};
    static const char* const kFlags[] = {"--quiet", "--ignore-damage"};
    if (withValue) return std::find(std::begin(kWithValue), std::end(kWithValue), option) != std::end(kWithValue);
    return std::find(std::begin(kFlags), std::end(kFlags), option) != std::end(kFlags);
}

// Takes the options every run shares; what is left over goes to the video
// path, which has options of its own.
RunCommandOptions parseRunOptions(ArgumentList& arguments, std::vector<std::string>& leftOver) {
    RunCommandOptions options;
    MotionFillOptions motionFill;
    const std::vector<std::string> files = takeCommandArguments(
        "run", arguments, options.filter.settings, [&](const std::string& option, ArgumentList& words) {
            if (takeMotionFillOption(option, words, motionFill)) return true;
            if (option == "--raw") {
                options.raw = true;
                parseFrameSize(option, words.takeValue(option), options.width, options.height);
            } else if (option == "--images") {
                options.imagePattern = words.takeValue(option);
                if (options.imagePattern.empty()) throw CliError("--images: the pattern is empty", kUsageStatus);
            } else if (option == "--script") {
                options.scriptFile = words.takeValue(option);
                if (options.scriptFile.empty()) throw CliError("--script: the file name is empty", kUsageStatus);
            } else if (option == "--first-frame") {
                // The bounds passed are those of uint32_t, so a number within them survives the
                // cast unchanged.
                options.filter.firstFrame =
                    static_cast<uint32_t>(parseIntegerOption(option, words.takeValue(option), 0, UINT32_MAX));
            } else if (option == "--trace") {
                options.filter.traceFile = words.takeValue(option);
                if (options.filter.traceFile.empty()) throw CliError("--trace: the file name is empty", kUsageStatus);
            } else if (option == "--seed") {
                options.filter.seed =
                    static_cast<uint32_t>(parseIntegerOption(option, words.takeValue(option), 0, UINT32_MAX));
            } else if (option == "--allow-moved") {
                options.allowMoved = true;
            } else if (option == "-y" || option == "-n") {
                // A later one overwrites an earlier one, so `-y -n` ends as Refuse.
                options.existing = option == "-y" ? ExistingOutput::Replace : ExistingOutput::Refuse;
            } else if (isVideoOption(option, false)) {
                leftOver.push_back(option);
            } else if (isVideoOption(option, true)) {
                // A video option's value travels with it.
                leftOver.push_back(option);
                // `--crf 18` adds "--crf" and then "18", so the video path can parse the pair like
                // ordinary arguments.
                leftOver.push_back(words.takeValue(option));
            } else {
                return false;
            }
            return true;
        });
    options.motionFill = motionFillSettings(motionFill);
    // Checked only once all words are read, because the two options may come in either order.
    if (options.raw && !options.imagePattern.empty()) {
        throw CliError("run: --raw and --images exclude each other", kUsageStatus);
    }
    // The pattern already names the pictures, so the one remaining name is the output folder and
    // options.input is left unset.
    if (!options.imagePattern.empty()) {
        checkFileNames("run", files, {"OUTDIR"});
        options.output = files[0];
        return options;
    }
    checkFileNames("run", files, {"INPUT", "OUTPUT"});
    options.input = files[0];
    options.output = files[1];
    return options;
}

}  // namespace

int runRunCommand(PluginModule& plugin, ArgumentList& arguments) {
    std::vector<std::string> leftOver;
    RunCommandOptions options = parseRunOptions(arguments, leftOver);
    // Read before any frame: a script that cannot be honoured stops the run here.
    std::vector<std::string> notes;
    options.filter.chain = runChain(options.scriptFile, options.filter.settings, plugin.definition().name, notes);
    // Notes go to stderr because a raw run with "-" as its output writes the frames themselves to
    // stdout.
    for (const std::string& note : notes) std::fprintf(stderr, "vanisk: note: %s\n", note.c_str());
    if (options.raw || !options.imagePattern.empty()) {
        // Parsing had to accept these, since `--raw` may follow them. Now the mode is known:
        // `--raw 640x480 --crf 18` is refused, naming `--crf`.
        if (!leftOver.empty()) throw CliError("run: unknown option " + leftOver[0], kUsageStatus);
        return options.raw ? runRawFrames(plugin, options) : runImageSequence(plugin, options);
    }
    ArgumentList videoOptions(leftOver);
    return runVideoFile(plugin, options, videoOptions);
}

}  // namespace vanisk::cli
