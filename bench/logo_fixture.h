// A translucent elliptical logo as a user would capture it: over black, over
// white, and a mask covering about a third of the rectangle, written as a
// bitmap set into a folder; and 1080p frames of detailed content.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "plugin/linked_core.h"
#include "plugin/plugin_host.h"
#include "support/test_support.h"

namespace vanisk::bench {

constexpr int kFrameWidth = 1920;
constexpr int kFrameHeight = 1080;

// The built-in defaults (bb 10, b2 5, b3 20, noise 2), alpha below 255, and
// the black and white bitmaps, so correction mode 2.
cli::ConfigArguments benchmarkSettings(const std::string& logoPath, int x, int y);

// Writes logo0.bmp, logo1.bmp and logo2.bmp; returns the path of logo0.bmp.
std::string writeEllipseLogoSet(const test::TempFolder& folder, int width, int height);

// The 300x100 logo at x 1500, y 50 of a 1080p frame, configured and started
// through the linked plug-in as the editor starts an instance.
struct StartedBenchmarkLogo {
    test::TempFolder folder;
    cli::PluginModule plugin{cli::linkedPluginEntryPoints()};
    cli::HostInstance host{plugin};

    // False when the start failed.
    bool start() {
        host.applyConfig(benchmarkSettings(writeEllipseLogoSet(folder, 300, 100), 1500, 50));
        return host.start(kFrameWidth, kFrameHeight) == 0;
    }
};

// A frame of width x height pixels, top-down; `variant` changes the picture.
std::vector<uint32_t> detailedFrame(int width, int height, int variant);

}  // namespace vanisk::bench
