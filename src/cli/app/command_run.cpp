#include <vector>

#include "app/cli_error.h"
#include "app/command_arguments.h"
#include "app/commands.h"
#include "app/run_options.h"

namespace vanisk::cli {

namespace {

// Takes the options every run shares; what is left over goes to the video
// path, which has options of its own.
RunCommandOptions parseRunOptions(ArgumentList& arguments, std::vector<std::string>& leftOver) {
    RunCommandOptions options;
    const std::vector<std::string> files = takeCommandArguments(
        "run", arguments, options.filter.settings, [&](const std::string& option, ArgumentList& words) {
            if (option == "--raw") {
                options.raw = true;
                parseFrameSize(option, words.takeValue(option), options.width, options.height);
            } else if (option == "--first-frame") {
                options.filter.firstFrame =
                    static_cast<uint32_t>(parseIntegerOption(option, words.takeValue(option), 0, UINT32_MAX));
            } else if (option == "--trace") {
                options.filter.traceFile = words.takeValue(option);
                if (options.filter.traceFile.empty()) throw CliError("--trace: the file name is empty", kUsageStatus);
            } else if (option == "--seed") {
                options.filter.seed =
                    static_cast<uint32_t>(parseIntegerOption(option, words.takeValue(option), 0, UINT32_MAX));
            } else if (option == "--quiet") {
                // The one video option without a value: the next word is a file.
                leftOver.push_back(option);
            } else {
                leftOver.push_back(option);
                // A video option's value travels with it.
                if (!words.done() && (words.peek().empty() || words.peek()[0] != '-')) leftOver.push_back(words.take());
            }
            return true;
        });
    if (files.size() != 2) {
        throw CliError("run: expected INPUT and OUTPUT, got " + std::to_string(files.size()) + " file names",
                       kUsageStatus);
    }
    options.input = files[0];
    options.output = files[1];
    return options;
}

}  // namespace

int runRunCommand(PluginModule& plugin, ArgumentList& arguments) {
    std::vector<std::string> leftOver;
    const RunCommandOptions options = parseRunOptions(arguments, leftOver);
    if (options.raw) {
        if (!leftOver.empty()) throw CliError("run: unknown option " + leftOver[0], kUsageStatus);
        return runRawFrames(plugin, options);
    }
    ArgumentList videoOptions(leftOver);
    return runVideoFile(plugin, options, videoOptions);
}

}  // namespace vanisk::cli
