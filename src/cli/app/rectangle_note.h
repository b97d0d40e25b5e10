// The filter moves a logo rectangle that reaches past the frame (its start
// lowers the position), which a user who typed the position, or made the set
// for another frame size, should hear of.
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

// For a run that writes files: a moved rectangle would rewrite a patch of
// the picture the set was not made for, so it is an error naming the move
// and --allow-moved, unless `allowed`; then it is the note above. Every
// instance of the run is checked.
void checkRectangleMoves(PluginModule& plugin, const FilterRunOptions& options, int32_t frameWidth,
                         int32_t frameHeight, bool allowed);

// For a run that writes files: a moved rectangle would rewrite a patch of
// the picture the set was not made for, so it is an error naming the move
// and --allow-moved, unless `allowed`; then it is the note above.
void checkRectangleMove(PluginModule& plugin, const SettingsOptions& settings, int32_t frameWidth,
                        int32_t frameHeight, bool allowed);

}  // namespace vanisk::cli
