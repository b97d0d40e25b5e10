/*
 * Sorts a command's words into settings, the command's own options and file names, then checks the
 * number of file names against the names expected. Both steps report a mistake by throwing
 * CliError with the usage status, so a caller that gets past them has one file per name, in order.
 */
#include "app/command_arguments.h"

#include "app/cli_error.h"

namespace vanisk::cli {

std::vector<std::string> takeCommandArguments(const char* command, ArgumentList& arguments,
                                              SettingsOptions& settings, const OptionTaker& takeOption) {
    std::vector<std::string> files;
    while (!arguments.done()) {
        // Tried while the word is still in the list, so a settings option wins over a command's
        // own option of the same spelling.
        if (takeSettingsOption(arguments, settings)) continue;
        std::string word = arguments.take();
        if (word == "--") {
            while (!arguments.done()) files.push_back(arguments.take());
            break;
        }
        // An empty word fails the size test, as "-" does, and counts as a file name.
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

namespace {

// "A", "A and B", "A, B and C".
std::string listed(const std::vector<std::string>& words) {
    std::string text;
    for (std::size_t at = 0; at < words.size(); ++at) {
        // With three words, index 1 gets ", " and index 2, the last, gets " and ".
        if (at > 0) text += at + 1 == words.size() ? " and " : ", ";
        text += words[at];
    }
    return text;
}

}  // namespace

void checkFileNames(const char* command, const std::vector<std::string>& files,
                    const std::vector<std::string>& names) {
    if (files.size() == names.size()) return;
    const std::string give = ": give " + listed(names);
    if (files.size() < names.size()) {
        // Files fill the names from the front, so one file for INPUT and OUTPUT leaves OUTPUT
        // missing.
        const std::vector<std::string> missing(names.begin() + static_cast<std::ptrdiff_t>(files.size()), names.end());
        throw CliError(std::string(command) + ": " + listed(missing) + " missing" + give, kUsageStatus);
    }
    std::vector<std::string> extra;
    for (std::size_t at = names.size(); at < files.size(); ++at) extra.push_back("'" + files[at] + "'");
    const std::size_t count = extra.size();
    const std::string howMany = count == 1 ? "one file name" : std::to_string(count) + " file names";
    throw CliError(std::string(command) + ": " + howMany + " too many (" + listed(extra) + ")" + give, kUsageStatus);
}

// The false makes takeCommandArguments refuse the option as unknown.
bool noOptionsOfItsOwn(const std::string&, ArgumentList&) { return false; }

}  // namespace vanisk::cli
