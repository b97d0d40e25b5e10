// The words of a command that takes settings, options of its own and file
// names, in any order.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/argument_list.h"
#include "settings/settings.h"

namespace vanisk::cli {

// A command's own options. Called with the option word already taken (it
// starts with '-' and is not "--"); takes the option's value from the list
// when it has one. Returns false for an option the command does not know.
using OptionTaker = std::function<bool(const std::string& option, ArgumentList& arguments)>;

// Settings options go to `settings`, the command's options to `takeOption`;
// "--" ends the options; every other word, "-" for a standard stream
// included, is a file name. Returns the file names in order. An unknown
// option is a usage error "COMMAND: unknown option X".
std::vector<std::string> takeCommandArguments(const char* command, ArgumentList& arguments,
                                              SettingsOptions& settings, const OptionTaker& takeOption);

// Refuses, as a usage error, file names that are not the `names` the
// command takes in order: "run: OUTPUT missing: give INPUT and OUTPUT", or
// "run: one file name too many ('c'): give INPUT and OUTPUT".
void checkFileNames(const char* command, const std::vector<std::string>& files,
                    const std::vector<std::string>& names);

// For a command without options of its own.
bool noOptionsOfItsOwn(const std::string& option, ArgumentList& arguments);

}  // namespace vanisk::cli
