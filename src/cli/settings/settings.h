// The settings options every command takes: --config LINE, then one option
// per setting, applied in the order given.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "app/argument_list.h"
#include "plugin/plugin_host.h"

namespace vanisk::cli {

struct SettingsOptions {
    std::string configLine;  // empty: none given
    std::vector<std::pair<std::string, std::string>> settings;  // option and value, in order
};

// Consumes the option at the front of `arguments` when it is a settings
// option; returns false, consuming nothing, otherwise.
bool takeSettingsOption(ArgumentList& arguments, SettingsOptions& options);

// Applies --config through the script function Config, then the single
// settings. Those the script line carries go through one more Config call;
// feather and noise, which it does not carry, are written into the record as
// the dialog would. --logo also reads a position from the file name (_x_620,
// _y_30) unless --x or --y follow.
void applySettings(HostInstance& instance, const SettingsOptions& options);

// The Config line a new instance writes once the settings are applied: what
// the editor saves for it (a processing-settings script holds one per instance).
std::string configLineFor(PluginModule& plugin, const SettingsOptions& options);

// The help text's list of settings options, one line per option or group of
// options, from the settings table.
const std::string& settingsHelp();

}  // namespace vanisk::cli
