#include "app/rectangle_note.h"

#include <cstdio>

#include "app/cli_error.h"
#include "plugin/preview_rectangle.h"

namespace vanisk::cli {

void printRectangleNote(PluginModule& plugin, const SettingsOptions& settings, int32_t frameWidth,
                        int32_t frameHeight, const std::string& origin) {
    LogoRectangle fitted;
    LogoRectangle asGiven;
    try {
        fitted = findLogoRectangle(plugin, settings, frameWidth, frameHeight);
        // In a frame larger than any position, nothing is moved.
        constexpr int32_t kRoomy = 1 << 30;
        asGiven = findLogoRectangle(plugin, settings, kRoomy, kRoomy);
    } catch (const CliError&) {
        return;
    }
    if (fitted.x == asGiven.x && fitted.y == asGiven.y) return;
    // Larger than the frame: the start fails and says so; there is no move.
    if (fitted.x < 0 || fitted.y < 0) return;
    std::fprintf(stderr, "vanisk: note: %sthe logo rectangle reaches past the frame; the filter moves it to x %d, y %d\n",
                 origin.empty() ? "" : (origin + ": ").c_str(), fitted.x, fitted.y);
}

void printRectangleNotes(PluginModule& plugin, const FilterRunOptions& options, int32_t frameWidth,
                         int32_t frameHeight) {
    for (const ChainLink& link : chainLinks(options)) {
        printRectangleNote(plugin, link.settings, frameWidth, frameHeight, link.origin);
    }
}

}  // namespace vanisk::cli
