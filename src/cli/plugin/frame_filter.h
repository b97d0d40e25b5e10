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

// The frames an instance works on, as its settings leave them: start .. end
// inclusive, or from start on when end is 0. The fades lie inside it (they
// interpolate the logo area fully), so they add no frame and take none away.
struct FrameWindow {
    uint32_t start = 0;
    uint32_t end = 0;  // 0: no end
    bool holds(uint32_t frame) const { return frame >= start && (end == 0 || frame <= end); }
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

    // Whether the filter changes frame `frame` (numbered as it numbers them,
    // from the first frame's number on). A frame it does not touch comes out
    // as it went in, so a host may hand it on as it stands and skip().
    bool touches(uint32_t frame) const { return window_.holds(frame); }
    // The number the next frame gets.
    uint32_t nextFrame() const { return frameNumber_; }
    // Counts the next frame without running the filter on it; only for a
    // frame it does not touch, whose output is its source.
    void skip() { ++frameNumber_; }
    const FrameWindow& window() const { return window_; }

private:
    HostInstance instance_;
    uint32_t frameNumber_;
    FrameWindow window_;
};

}  // namespace vanisk::cli
