#include <cstdio>
#include <string>
#include <vector>

#include "app/cli_error.h"
#include "app/command_arguments.h"
#include "app/commands.h"
#include "app/run_chain.h"
#include "app/rectangle_note.h"
#include "plugin/preview_rectangle.h"
#include "plugin/linked_core.h"
#include "settings/settings.h"

namespace vanisk::cli {

namespace {

// Prints red, green and blue from bits 16 to 23, 8 to 15 and 0 to 7, leaving out the top byte:
// 0x00ff8000 gives 255,128,0.
void printColour(const char* name, uint32_t pixel) {
    std::printf("%s: %u,%u,%u\n", name, pixel >> 16 & 0xffu, pixel >> 8 & 0xffu, pixel & 0xffu);
}

// What one set loads as and, with a frame size, whether the filter starts
// on it; throws when the set does not load or the filter does not start.
void describeSet(PluginModule& plugin, const SettingsOptions& settings, int32_t width, int32_t height) {
    HostInstance instance(plugin);
    applySettings(instance, settings);

    // The set as the plug-in's loader reads it, loaded by the host itself.
    const BitmapSetFacts facts = readBitmapSetFacts(instance);
    if (!facts.loaded) throw CliError(facts.failure);

    std::printf("correctionMode: %d\n", facts.correctionMode);
    std::printf("interpMaskKind: %d\n", facts.interpMaskKind);
    std::printf("maskWidth: %d\n", facts.maskWidth);
    std::printf("maskHeight: %d\n", facts.maskHeight);
    std::printf("maskStride: %d\n", facts.maskStride);
    printColour("blackKey", facts.blackKey);
    printColour("whiteKey", facts.whiteKey);
    printColour("interpKey", facts.interpKey);
    std::printf("maxBlackDeviation: %d\n", facts.maxBlackDeviation);
    // Where the rectangle lies as set (a frame moves it only when it reaches past).
    constexpr int32_t kRoomy = 1 << 30;
    const LogoRectangle rectangle = findLogoRectangle(plugin, settings, kRoomy, kRoomy);
    std::printf("logoX: %d\n", rectangle.x);
    std::printf("logoY: %d\n", rectangle.y);
    std::printf("proposedAlpha: %d\n", facts.proposedAlpha);

    if (width == 0) return;
    printRectangleNote(plugin, settings, width, height);
    const std::string failure = explainStartFailure(instance, width, height);
    if (instance.start(width, height) == 0) {
        std::printf("start: ok\n");
        return;
    }
    std::printf("start: failed: %s\n", failure.c_str());
    std::fflush(stdout);
    throw CliError("start failed: " + failure);
}

// The set a logo's settings name (the last --logo).
std::string setOf(const SettingsOptions& settings) {
    for (auto setting = settings.settings.rbegin(); setting != settings.settings.rend(); ++setting)
        if (setting->first == "--logo") return setting->second;
    return "";
}

}  // namespace

int runInfoCommand(PluginModule& plugin, ArgumentList& arguments) {
    SettingsOptions settings;
    int32_t width = 0;
    int32_t height = 0;
    const std::vector<std::string> files =
        takeCommandArguments("info", arguments, settings, [&](const std::string& option, ArgumentList& words) {
            if (option != "--size") return false;
            parseFrameSize(option, words.takeValue(option), width, height);
            return true;
        });
    if (!files.empty()) throw CliError("info: unknown option " + files.front(), kUsageStatus);
    const std::vector<SettingsOptions> logos = settingsPerLogo(settings);
    // Several sets: each described in turn under the name of its file.
    for (const SettingsOptions& logo : logos) {
        if (logos.size() > 1) std::printf("logo: %s\n", setOf(logo).c_str());
        try {
            describeSet(plugin, logo, width, height);
        } catch (const CliError& error) {
            // Which of the sets failed, unless the reason names its file already.
            if (logos.size() == 1 || std::string(error.what()).find(setOf(logo)) != std::string::npos) throw;
            std::fflush(stdout);
            throw CliError("--logo " + setOf(logo) + ": " + error.what(), error.exitStatus);
        }
    }
    return 0;
}

}  // namespace vanisk::cli
