#include <cstdio>

#include "app/cli_error.h"
#include "app/commands.h"
#include "settings/settings.h"

namespace vanisk::cli {

int runConfigCommand(PluginModule& plugin, ArgumentList& arguments) {
    SettingsOptions settings;
    while (!arguments.done()) {
        if (!takeSettingsOption(arguments, settings)) {
            throw CliError("config: unknown option " + arguments.peek(), kUsageStatus);
        }
    }
    HostInstance instance(plugin);
    applySettings(instance, settings);
    std::printf("%s\n", instance.configLine().c_str());
    return 0;
}

}  // namespace vanisk::cli
