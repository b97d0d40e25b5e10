#include "plugin/frame_filter.h"

#include <memory>

#include "app/cli_error.h"
#include "plugin/linked_core.h"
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

}  // namespace

// The editor renders with a clone of the configured instance, made by a byte
// copy; the configured original goes without a callback. It is kept until the
// start has answered: only a failed start needs its reason, found by running
// the start's steps again on the unstarted original.
FrameFilter::FrameFilter(PluginModule& plugin, const FilterRunOptions& options, int32_t width, int32_t height)
    : FrameFilter(*configuredInstance(plugin, options), options, width, height) {}

FrameFilter::FrameFilter(HostInstance& configured, const FilterRunOptions& options, int32_t width, int32_t height)
    : instance_(HostInstance::ByteCopy{}, configured), frameNumber_(options.firstFrame) {
    if (options.seed) setHostEnvironment("VANISK_SEED", std::to_string(*options.seed));
    if (instance_.start(width, height) != 0) {
        const std::string failure = explainStartFailure(configured, width, height);
        throw CliError("start failed: " + (failure.empty() ? std::string("the filter refused to start") : failure));
    }
}

void FrameFilter::process(const uint32_t* source, uint32_t* destination) {
    instance_.run(source, destination, frameNumber_++);
}

}  // namespace vanisk::cli
