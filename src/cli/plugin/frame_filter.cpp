#include "plugin/frame_filter.h"

#include "app/cli_error.h"
#include "app/explain.h"
#include "system/host_environment.h"
#include "filter/filter_instance.h"

namespace vanisk::cli {

FrameFilter::FrameFilter(PluginModule& plugin, const FilterRunOptions& options, int32_t width, int32_t height)
    : instance_(plugin.definition()), frameNumber_(options.firstFrame) {
    applySettings(instance_, options.settings);
    if (!options.traceFile.empty()) {
        // The dialog's "Debug Output" box; the file is ours to choose.
        static_cast<FilterInstance*>(instance_.record())->debugOutput = 1;
        setHostEnvironment("VANISK_TRACE", options.traceFile);
    }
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
