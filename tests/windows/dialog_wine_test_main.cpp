// The dialog test program for Windows, run under Wine with a virtual display:
//   vanisk_dialog_wine_test.exe [PATH\Vanisk05.vdf] [--hold MILLISECONDS]
// It loads the module through the host library, as vanisk.exe does, and
// works its dialog with messages.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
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
    // A later path replaces an earlier one. A trailing --hold with no value after it fails the
    // first test and is taken as the module path.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--hold") == 0 && i + 1 < argc) {
            holdMilliseconds = std::atoi(argv[++i]);
        } else {
            pluginPath = argv[i];
        }
    }
    // Declared outside the try block so that the module stays loaded until main returns, after the
    // last case has called into it.
    std::unique_ptr<vanisk::cli::PluginModule> module;
    try {
        module = std::make_unique<vanisk::cli::PluginModule>(pluginPath);
    } catch (const std::exception& error) {
        std::printf("%s: cannot load the module or register its filter: %s\n", pluginPath.c_str(), error.what());
        return 1;
    }
    vanisk::cli::PluginModule& plugin = *module;
    // atoi gives 0 for text that is not a number, which still selects the hold. A negative value
    // leaves the cases to run.
    if (holdMilliseconds >= 0) {
        holdDialogOpen(plugin, holdMilliseconds);
        return 0;
    }
    // The order matters at the end: the last case breaks the entry rules on purpose and leaves its
    // bits set in the shared findings, so a summary taken after it would fail.
    const struct {
        const char* name;
        void (*run)(vanisk::cli::PluginModule&);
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
        {"frames as the editor lays them out", checkEditorFrames},
        {"an end after a failed start", checkEndAfterFailedStart},
        {"a clone made by a byte copy", checkCloneByByteCopy},
        // Last but one: it sums up every call the cases above made.
        {"entered as MSVC code enters it", checkCallbackEntry},
        {"the entry check sees broken rules", checkEntryCheckSeesBrokenRules},
    };
    for (const auto& c : cases) {
        // The counter runs over the whole program, so a case is judged by whether it grew.
        const int failedBefore = failedChecks();
        c.run(plugin);
        std::printf("%s: %s\n", failedChecks() == failedBefore ? "ok" : "FAILED", c.name);
        // Flushed after each case, so that the finished verdicts are already out if a later case
        // crashes the process.
        std::fflush(stdout);
    }
    std::printf("checks: %d passed, %d failed\n", passedChecks(), failedChecks());
    return failedChecks() == 0 ? 0 : 1;
}
