// A started filter instance over frames of one size: the loop body that
// every frame source (raw files, decoded video) shares.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "plugin/plugin_host.h"
#include "settings/settings.h"

namespace vanisk::cli {

struct FilterRunOptions {
    SettingsOptions settings;
    uint32_t firstFrame = 0;
    std::string traceFile;          // empty: no trace
    std::optional<uint32_t> seed;   // none: the calendar time
};

class FrameFilter {
public:
    // Creates the instance, applies the settings, clones it as the editor
    // does and starts the clone; throws CliError with the reason when the
    // start fails.
    FrameFilter(PluginModule& plugin, const FilterRunOptions& options, int32_t width, int32_t height);

    // Filters the frame in `source` (top-down rows) into `destination`.
    void process(const uint32_t* source, uint32_t* destination);
    void end() { instance_.end(); }

private:
    FrameFilter(HostInstance& configured, const FilterRunOptions& options, int32_t width, int32_t height);
    HostInstance instance_;
    uint32_t frameNumber_;
};

}  // namespace vanisk::cli
