/*
 * Loads the plug-in as a Windows library, finds its two entry points by exported name and frees it
 * again. The module handle travels in PluginLibrary as instanceHandle and must come back to
 * freePluginLibrary, after which the entry points may no longer be called.
 */
#include <windows.h>

#include "app/cli_error.h"
#include "plugin/plugin_host.h"
#include "system/windows_error_win32.h"

namespace vanisk::cli {

PluginLibrary loadPluginLibrary(const std::string& path) {
    const HMODULE module = LoadLibraryA(path.c_str());
    if (module == nullptr) throw CliError(path + ": cannot load the plug-in: " + windowsErrorText(GetLastError()));
    const auto init = reinterpret_cast<ModuleInitEntry>(
        reinterpret_cast<void*>(GetProcAddress(module, "VirtualdubFilterModuleInit2")));
    const auto deinit = reinterpret_cast<ModuleDeinitEntry>(
        reinterpret_cast<void*>(GetProcAddress(module, "VirtualdubFilterModuleDeinit")));
    if (init == nullptr || deinit == nullptr) {
        // The throw returns no handle to the caller, so the module is freed here. When both
        // exports are absent, the message names the init one.
        FreeLibrary(module);
        throw CliError(path + ": is not a filter module: it exports no " +
                       std::string(init == nullptr ? "VirtualdubFilterModuleInit2" : "VirtualdubFilterModuleDeinit"));
    }
    return {{init, deinit}, module};
}

void freePluginLibrary(const PluginLibrary& library) { FreeLibrary(static_cast<HMODULE>(library.instanceHandle)); }

std::string defaultPluginLibraryPath() {
    char executable[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, executable, MAX_PATH);
    // A length of MAX_PATH means the path was cut, so it counts as a failure.
    if (length == 0 || length >= MAX_PATH) return "Vanisk05.vdf";
    std::string path(executable, length);
    const std::size_t separator = path.find_last_of("\\/");
    // Keeps the separator: C:\tools\vanisk.exe gives C:\tools\Vanisk05.vdf.
    return (separator == std::string::npos ? std::string() : path.substr(0, separator + 1)) + "Vanisk05.vdf";
}

}  // namespace vanisk::cli
