// Started filter instances over frames of one size: the loop body that every
// frame source (raw files, decoded video) shares. Several instances form a
// chain, as in the editor: each frame passes the first, then the second...
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "plugin/plugin_host.h"
#include "settings/settings.h"

namespace vanisk::cli {

// One instance of a chain: the settings that configure it, and where they
// came from, for messages ("job.vcf:5", "--logo b_2.bmp").
struct ChainLink {
    SettingsOptions settings;
    std::string origin;
};

struct FilterRunOptions {
    SettingsOptions settings;      // the instance's, when `chain` is empty
    std::vector<ChainLink> chain;  // otherwise the instances, in the chain's order
    uint32_t firstFrame = 0;
    std::string traceFile;         // empty: no trace
    std::optional<uint32_t> seed;  // none: the calendar time
};

// The frames an instance works on, as its settings leave them: start .. end
// inclusive, or from start on when end is 0. The fades lie inside it (they
// interpolate the logo area fully), so they add no frame and take none away.
struct FrameWindow {
    uint32_t start = 0;
    uint32_t end = 0;  // 0: no end
    bool holds(uint32_t frame) const { return frame >= start && (end == 0 || frame <= end); }
};

// The instances the options make, in order: the chain, or the one instance
// of `settings` (with no origin).
std::vector<ChainLink> chainLinks(const FilterRunOptions& options);

class FrameFilter {
public:
    // Creates each instance, applies its settings, clones it as the editor
    // does and starts the clone, in the chain's order; throws CliError with
    // the reason (and, in a chain, the instance's origin) when a start fails.
    FrameFilter(PluginModule& plugin, const FilterRunOptions& options, int32_t width, int32_t height);

    // Filters the frame in `source` (top-down rows) into `destination`
    // through every instance in turn; the two may be the same buffer.
    void process(const uint32_t* source, uint32_t* destination);
    // The frame to hand on: `destination` filtered as above, or `source`
    // itself for a frame no instance touches (counted as skip() counts it).
    const uint32_t* processOrPass(const uint32_t* source, uint32_t* destination);
    // Ends every instance.
    void end();

    // Whether some instance changes frame `frame` (numbered as the filter
    // numbers them, from the first frame's number on). A frame none touches
    // comes out as it went in, so a host may hand it on as it stands and skip().
    bool touches(uint32_t frame) const;
    // The number the next frame gets.
    uint32_t nextFrame() const { return frameNumber_; }
    // Counts the next frame without running the instances on it; only for a
    // frame none touches, whose output is its source.
    void skip() { ++frameNumber_; }
    // Each instance's window, in the chain's order.
    const std::vector<FrameWindow>& windows() const { return windows_; }

private:
    std::vector<std::unique_ptr<HostInstance>> instances_;
    std::vector<FrameWindow> windows_;
    uint32_t frameNumber_;
    std::size_t pixels_;  // of a frame
};

}  // namespace vanisk::cli
