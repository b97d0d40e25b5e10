#include "app/cli_error.h"
#include "plugin/plugin_host.h"

namespace vanisk::cli {

// This host runs the filter linked into it; loading the module file is what
// vanisk.exe does on Windows.
PluginLibrary loadPluginLibrary(const std::string& path) {
    throw CliError("--plugin " + path + ": this vanisk runs the filter linked into it; vanisk.exe loads a module file",
                   kUsageStatus);
}

void freePluginLibrary(const PluginLibrary&) {}

std::string defaultPluginLibraryPath() { return {}; }

}  // namespace vanisk::cli
