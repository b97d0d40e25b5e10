/*
 * Sorts a command's words in one pass: each is offered to the settings parser, then, if it looks
 * like an option, to the command's own taker, and otherwise kept as a file name.
 */
#include "app/command_arguments.h"

#include "app/cli_error.h"

namespace vanisk::cli {

std::vector<std::string> takeCommandArguments(const char* command, ArgumentList& arguments,
                                              SettingsOptions& settings, const OptionTaker& takeOption) {
    std::vector<std::string> files;
    while (!arguments.done()) {
        // Settings come first, so a command option spelled like a settings option would never
        // reach takeOption.
        if (takeSettingsOption(arguments, settings)) continue;
        std::string word = arguments.take();
        if (word == "--") {
            while (!arguments.done()) files.push_back(arguments.take());
            break;
        }
        if (word.size() > 1 && word[0] == '-') {
            if (!takeOption(word, arguments)) {
                throw CliError(std::string(command) + ": unknown option " + word, kUsageStatus);
            }
            continue;
        }
        files.push_back(std::move(word));
    }
    return files;
}

bool noOptionsOfItsOwn(const std::string&, ArgumentList&) { return false; }

}  // namespace vanisk::cli
