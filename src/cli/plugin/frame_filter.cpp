#include "plugin/frame_filter.h"

#include <algorithm>

#include "app/cli_error.h"
#include "filter/settings_table.h"
#include "plugin/linked_core.h"
#include "settings/config_line.h"
#include "system/host_environment.h"

namespace vanisk::cli {

namespace {

// The instance as the settings leave it, before any start.
std::unique_ptr<HostInstance> configuredInstance(PluginModule& plugin, const SettingsOptions& settings,
                                                 const FilterRunOptions& options) {
    auto instance = std::make_unique<HostInstance>(plugin);
    applySettings(*instance, settings);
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

std::vector<ChainLink> chainLinks(const FilterRunOptions& options) {
    if (!options.chain.empty()) return options.chain;
    return {ChainLink{options.settings, ""}};
}

// The editor renders with a clone of each configured instance, made by a
// byte copy; the configured original goes without a callback. It is kept
// until the clone's start has answered: only a failed start needs its
// reason, found by running the start's steps again on the unstarted original.
FrameFilter::FrameFilter(PluginModule& plugin, const FilterRunOptions& options, int32_t width, int32_t height)
    : frameNumber_(options.firstFrame), pixels_(static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
    const std::vector<ChainLink> links = chainLinks(options);
    // Every instance would append to the one trace file, each frame's lines
    // of one instance in among the other's.
    if (!options.traceFile.empty() && links.size() > 1) {
        throw CliError("--trace: the trace follows one instance, and this chain has " + std::to_string(links.size()),
                       kUsageStatus);
    }
    if (options.seed) setHostEnvironment("VANISK_SEED", std::to_string(*options.seed));
    for (const ChainLink& link : links) {
        const std::string where = link.origin.empty() ? "" : link.origin + ": ";
        const std::unique_ptr<HostInstance> configured = configuredInstance(plugin, link.settings, options);
        instances_.push_back(std::make_unique<HostInstance>(HostInstance::ByteCopy{}, *configured));
        windows_.push_back(windowOf(*instances_.back()));
        if (instances_.back()->start(width, height) != 0) {
            const std::string failure = explainStartFailure(*configured, width, height);
            throw CliError("start failed: " + where +
                           (failure.empty() ? std::string("the filter refused to start") : failure));
        }
    }
}

void FrameFilter::process(const uint32_t* source, uint32_t* destination) {
    // An instance takes its frame into a buffer of its own before it writes
    // the destination, so the chain can pass the frame on in place. Outside
    // its window an instance only copies the frame (and draws no noise), so
    // the frame passes on without it: a chain of many segments costs, on
    // each frame, only the instances whose segment holds it.
    const uint32_t* frame = source;
    for (std::size_t i = 0; i < instances_.size(); ++i) {
        if (!windows_[i].holds(frameNumber_)) continue;
        instances_[i]->run(frame, destination, frameNumber_);
        frame = destination;
    }
    if (frame != destination) std::copy(source, source + pixels_, destination);
    ++frameNumber_;
}

const uint32_t* FrameFilter::processOrPass(const uint32_t* source, uint32_t* destination) {
    if (!touches(frameNumber_)) {
        skip();
        return source;
    }
    process(source, destination);
    return destination;
}

bool FrameFilter::touches(uint32_t frame) const {
    for (const FrameWindow& window : windows_) {
        if (window.holds(frame)) return true;
    }
    return false;
}

void FrameFilter::end() {
    for (const std::unique_ptr<HostInstance>& instance : instances_) instance->end();
}

}  // namespace vanisk::cli
