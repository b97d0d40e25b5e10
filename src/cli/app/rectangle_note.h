// The note that the filter moves the logo rectangle: a position that
// reaches past the frame is lowered at start, which a user who typed it
// should hear of.
#pragma once

#include <cstdint>

#include "plugin/frame_filter.h"
#include "plugin/plugin_host.h"
#include "settings/settings.h"

namespace vanisk::cli {

// Prints "vanisk: note: the logo rectangle reaches past the frame; the
// filter moves it to x X, y Y" on stderr when it does; nothing otherwise,
// and nothing when the bitmap set does not load (the start says why).
void printRectangleNote(PluginModule& plugin, const SettingsOptions& settings, int32_t frameWidth,
                        int32_t frameHeight, const std::string& origin = "");

// The same for every instance of a run, a chain's named by their origin.
void printRectangleNotes(PluginModule& plugin, const FilterRunOptions& options, int32_t frameWidth,
                         int32_t frameHeight);

}  // namespace vanisk::cli
