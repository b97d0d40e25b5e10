#include <cstdio>

#include "app/cli_error.h"
#include "app/command_arguments.h"
#include "app/commands.h"
#include "app/run_chain.h"
#include "settings/settings.h"

namespace vanisk::cli {

int runConfigCommand(PluginModule& plugin, ArgumentList& arguments) {
    SettingsOptions settings;
    const std::vector<std::string> files = takeCommandArguments("config", arguments, settings, noOptionsOfItsOwn);
    if (!files.empty()) throw CliError("config: unknown option " + files.front(), kUsageStatus);
    // One line per logo, as the editor saves a chain: one Config call an instance.
    for (const SettingsOptions& each : settingsPerLogo(settings))
        std::printf("%s\n", configLineFor(plugin, each).c_str());
    return 0;
}

}  // namespace vanisk::cli
