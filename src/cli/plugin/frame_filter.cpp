#include "plugin/frame_filter.h"

#include <memory>

#include "app/cli_error.h"
#include "filter/settings_table.h"
#include "plugin/linked_core.h"
#include "settings/config_line.h"
#include "system/host_environment.h"

namespace vanisk::cli {

namespace {

// The instance as the settings leave it, before any start.
std::unique_ptr<HostInstance> configuredInstance(PluginModule& plugin, const FilterRunOptions& options) {
    auto instance = std::make_unique<HostInstance>(plugin);
    applySettings(*instance, options.settings);
    if (!options.traceFile.empty()) {
        // The dialog's "Debug Output" box; the file is ours to choose.
        setDebugOutput(*instance, true);
        setHostEnvironment("VANISK_TRACE", options.traceFile);
    }
    return instance;
}

// The window as the instance's own line carries it, defaults and all.
FrameWindow windowOf(HostInstance& instance) {
    ConfigArguments arguments{};
    if (!parseConfigLine(instance.configLine(), arguments).empty()) return FrameWindow{};
    const auto value = [&](const SettingRow& row) {
        return valueFromArgument(configInteger(arguments, row.line.argument), row.line);
    };
    return FrameWindow{value(settingRow(&FilterInstance::startFrame)), value(settingRow(&FilterInstance::endFrame))};
}

}  // namespace

// The editor renders with a clone of the configured instance, made by a byte
// copy; the configured original goes without a callback.
FrameFilter::FrameFilter(PluginModule& plugin, const FilterRunOptions& options, int32_t width, int32_t height)
    : instance_(HostInstance::ByteCopy{}, *configuredInstance(plugin, options)),
      frameNumber_(options.firstFrame),
      window_(windowOf(instance_)) {
    if (options.seed) setHostEnvironment("VANISK_SEED", std::to_string(*options.seed));
    const std::string failure = explainStartFailure(instance_, width, height);
    if (instance_.start(width, height) != 0) {
        throw CliError("start failed: " + (failure.empty() ? std::string("the filter refused to start") : failure));
    }
}

void FrameFilter::process(const uint32_t* source, uint32_t* destination) {
    instance_.run(source, destination, frameNumber_++);
}

}  // namespace vanisk::cli
