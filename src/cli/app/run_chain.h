// The chain of instances `vanisk run` drives: the instances of a
// processing-settings script (--script), or one instance per --logo.
#pragma once

#include <string>
#include <vector>

#include "plugin/frame_filter.h"
#include "settings/settings.h"

namespace vanisk::cli {

// The chain for these options, or an empty one for a lone instance (one
// --logo or none, no script).
// - With a script, each instance is its Config call, then the settings given
//   beside --script, applied to every instance as if typed into each one's
//   dialog. Those that name an instance's own logo and place (--logo,
//   --config, --x, --y) are refused: the script names them per instance.
//   The reader's notes go to `notes`.
// - With several --logo, each logo makes one instance with every other
//   setting; --x and --y are refused, as they would move every logo to one
//   place: the position comes from each file's name, or from a script.
// Throws CliError for a script that cannot be read or honoured.
std::vector<ChainLink> runChain(const std::string& scriptFile, const SettingsOptions& settings,
                                const std::string& filterName, std::vector<std::string>& notes);

// The settings of each instance that several --logo make, as runChain makes
// them (and refuses them); the settings themselves, alone, when they name
// one logo or none. For the commands that describe or tune every logo given.
std::vector<SettingsOptions> settingsPerLogo(const SettingsOptions& settings);

}  // namespace vanisk::cli
