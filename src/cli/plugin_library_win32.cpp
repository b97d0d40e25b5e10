/*
 * Loads a filter module through the Windows loader and hands back its two entry points together
 * with the module handle, turning a failed load or a missing export into a CliError. The default
 * path is built from the running executable's own folder.
 */
#include <windows.h>

#include "cli_error.h"
#include "plugin_host.h"

namespace vanisk::cli {

namespace {

std::string lastErrorText() {
    // Read before FormatMessageA, which can set an error code of its own.
    const DWORD code = GetLastError();
    char text[256] = {};
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                                        text, sizeof text, nullptr);
    std::string message(text, length);
    // System messages usually end in a full stop and a line break, which would split the one-line
    // error.
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == '.')) {
        message.pop_back();
    }
    return message.empty() ? "error " + std::to_string(code) : message;
}

}  // namespace

PluginLibrary loadPluginLibrary(const std::string& path) {
    const HMODULE module = LoadLibraryA(path.c_str());
    if (module == nullptr) throw CliError(path + ": cannot load the plug-in: " + lastErrorText());
    const auto init = reinterpret_cast<ModuleInitEntry>(
        reinterpret_cast<void*>(GetProcAddress(module, "VirtualdubFilterModuleInit2")));
    const auto deinit = reinterpret_cast<ModuleDeinitEntry>(
        reinterpret_cast<void*>(GetProcAddress(module, "VirtualdubFilterModuleDeinit")));
    // Both exports are required; the module is released before the throw because no PluginLibrary
    // exists yet to carry the handle.
    if (init == nullptr || deinit == nullptr) {
        FreeLibrary(module);
        throw CliError(path + ": is not a filter module: it exports no " +
                       std::string(init == nullptr ? "VirtualdubFilterModuleInit2" : "VirtualdubFilterModuleDeinit"));
    }
    return {{init, deinit}, module};
}

std::string defaultPluginLibraryPath() {
    char executable[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, executable, MAX_PATH);
    // A length of MAX_PATH means the path was cut short, so the bare file name is used instead.
    if (length == 0 || length >= MAX_PATH) return "Vanisk05.vdf";
    std::string path(executable, length);
    const std::size_t separator = path.find_last_of("\\/");
    return (separator == std::string::npos ? std::string() : path.substr(0, separator + 1)) + "Vanisk05.vdf";
}

}  // namespace vanisk::cli
