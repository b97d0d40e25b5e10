#include <cstdio>
#include <memory>

#include "bitmaps/bitmap_set.h"
#include "app/cli_error.h"
#include "app/command_arguments.h"
#include "app/commands.h"
#include "settings/config_line.h"
#include "app/explain.h"
#include "filter/filter_instance.h"
#include "settings/settings.h"

namespace vanisk::cli {

namespace {

void printColour(const char* name, const RgbColour& colour) {
    std::printf("%s: %d,%d,%d\n", name, colour.red, colour.green, colour.blue);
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
    HostInstance instance(plugin.definition());
    applySettings(instance, settings);

    // The set as the plug-in's loader reads it, loaded by the host itself.
    ConfigArguments line{};
    parseConfigLine(instance.configLine(), line);
    auto scratch = std::make_unique<FilterInstance>();
    std::snprintf(scratch->bitmapPath, sizeof scratch->bitmapPath, "%s", line.path.c_str());
    BitmapLoadReport report{};
    const int loaded = loadBitmapSet(*scratch, &report);
    releaseBitmapSet(*scratch);
    if (loaded != 0) throw CliError(explainBitmapFailure(report));

    std::printf("correctionMode: %d\n", scratch->correctionMode);
    std::printf("interpMaskKind: %d\n", scratch->interpMaskKind);
    std::printf("maskWidth: %d\n", scratch->maskWidth);
    std::printf("maskHeight: %d\n", scratch->maskHeight);
    std::printf("maskStride: %d\n", scratch->maskStride);
    printColour("blackKey", scratch->blackKey);
    printColour("whiteKey", scratch->whiteKey);
    printColour("interpKey", scratch->interpKey);
    std::printf("maxBlackDeviation: %d\n", scratch->maxBlackDeviation);

    if (width == 0) return 0;
    const std::string failure = explainStartFailure(instance, width, height);
    if (instance.start(width, height) == 0) {
        std::printf("start: ok\n");
        return 0;
    }
    std::printf("start: failed: %s\n", failure.c_str());
    std::fflush(stdout);
    throw CliError("start failed: " + failure);
}

}  // namespace vanisk::cli
