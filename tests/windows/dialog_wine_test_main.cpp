// The dialog test program for Windows, run under Wine with a virtual display:
//   vanisk_dialog_wine_test.exe [PATH\Vanisk05.vdf] [--hold MILLISECONDS]
// It loads the module as the editor does and works its dialog with messages.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dialog_wine_cases.h"

namespace {

std::string besideThisProgram(const char* name) {
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder(path, length);
    return folder.substr(0, folder.find_last_of("\\/") + 1) + name;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace vanisk::wine_test;
    std::string pluginPath = besideThisProgram("Vanisk05.vdf");
    int holdMilliseconds = -1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--hold") == 0 && i + 1 < argc) {
            holdMilliseconds = std::atoi(argv[++i]);
        } else {
            pluginPath = argv[i];
        }
    }
    LoadedPlugin plugin;
    if (!loadPlugin(pluginPath, plugin)) {
        std::printf("%s: cannot load the module or register its filter\n", pluginPath.c_str());
        return 1;
    }
    if (holdMilliseconds >= 0) {
        holdDialogOpen(plugin, holdMilliseconds);
        return 0;
    }
    const struct {
        const char* name;
        void (*run)(LoadedPlugin&);
    } cases[] = {
        {"module registration", checkModuleRegistration},
        {"dialog resource 101", checkDialogResource},
        {"dialog start", checkDialogStart},
        {"controls and OK", checkControlsAndOk},
        {"sliders, steppers and Cancel", checkSlidersSteppersAndCancel},
        {"file choice", checkFileChoice},
        {"cancelled file chooser", checkCancelledFileChooser},
        {"Cancel after restarts", checkCancelAfterRestarts},
        {"close box", checkCloseBoxIsCancel},
    };
    for (const auto& c : cases) {
        const int failedBefore = failedChecks();
        c.run(plugin);
        std::printf("%s: %s\n", failedChecks() == failedBefore ? "ok" : "FAILED", c.name);
        std::fflush(stdout);
    }
    plugin.deinit(&plugin.record, &kHostFunctions);
    std::printf("checks: %d passed, %d failed\n", passedChecks(), failedChecks());
    return failedChecks() == 0 ? 0 : 1;
}
