// Where the filter will work in a frame: the position from the settings,
// the size from the bitmap set, fitted into the frame as the start does.
#pragma once

#include <cstdint>
#include <vector>

#include "plugin/plugin_host.h"
#include "settings/settings.h"

namespace vanisk::cli {

struct LogoRectangle {
    int32_t x = 0;
    int32_t y = 0;  // top row, from the top of the picture
    int32_t width = 0;
    int32_t height = 0;
};

// Throws CliError with the reason when the bitmap set does not load. It
// reads the set and fits the rectangle with the plug-in's own code, so it
// lives with the host's other uses of it, in linked_core.cpp.
LogoRectangle findLogoRectangle(PluginModule& plugin, const SettingsOptions& settings, int32_t frameWidth,
                                int32_t frameHeight);

// The smallest rectangle holding all of them (at least one).
LogoRectangle boundingRectangle(const std::vector<LogoRectangle>& rectangles);

// Draws a one-pixel frame just outside the rectangle (clipped to the
// picture), so the logo pixels themselves stay visible.
void outlineRectangle(std::vector<uint32_t>& topDown, int32_t frameWidth, int32_t frameHeight,
                      const LogoRectangle& rectangle, uint32_t colour);

}  // namespace vanisk::cli
