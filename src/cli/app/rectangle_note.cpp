/*
 * Detects when the filter would shift a logo rectangle to fit the frame, then either prints a note
 * on stderr or stops the run with an error. Both outcomes rest on movedRectangle, which compares
 * the position found for the real frame with the one found for a huge frame. The functions that
 * take a whole run apply that test to each link of its chain and put the link's origin in front of
 * the message.
 */
#include "app/rectangle_note.h"

#include <cstdio>
#include <optional>
#include <string>

#include "app/cli_error.h"
#include "plugin/preview_rectangle.h"

namespace vanisk::cli {

namespace {

// Where the filter puts a rectangle it moves; none when it stays where the
// settings put it, or when the set does not load.
std::optional<LogoRectangle> movedRectangle(PluginModule& plugin, const SettingsOptions& settings,
                                            int32_t frameWidth, int32_t frameHeight) {
    LogoRectangle fitted;
    LogoRectangle asGiven;
    try {
        // With a 200 pixel wide logo placed at x 1800 in a 1920 pixel wide frame, this lookup
        // gives x 1720 and the roomy one below gives 1800; the difference is the move.
        fitted = findLogoRectangle(plugin, settings, frameWidth, frameHeight);
        // In a frame larger than any position, nothing is moved.
        constexpr int32_t kRoomy = 1 << 30;
        asGiven = findLogoRectangle(plugin, settings, kRoomy, kRoomy);
    } catch (const CliError&) {
        // A set that does not load counts as not moved, so the error is left to the filter's
        // start. Exceptions other than CliError still pass through.
        return std::nullopt;
    }
    if (fitted.x == asGiven.x && fitted.y == asGiven.y) return std::nullopt;
    // Larger than the frame: the start fails and says so; there is no move.
    if (fitted.x < 0 || fitted.y < 0) return std::nullopt;
    return fitted;
}

std::string originPrefix(const std::string& origin) { return origin.empty() ? "" : origin + ": "; }

void printMoveNote(const LogoRectangle& fitted, const std::string& origin) {
    std::fprintf(stderr, "vanisk: note: %sthe logo rectangle reaches past the frame; the filter moves it to x %d, y %d\n",
                 originPrefix(origin).c_str(), fitted.x, fitted.y);
}

}  // namespace

void printRectangleNote(PluginModule& plugin, const SettingsOptions& settings, int32_t frameWidth,
                        int32_t frameHeight, const std::string& origin) {
    if (const std::optional<LogoRectangle> fitted = movedRectangle(plugin, settings, frameWidth, frameHeight)) {
        printMoveNote(*fitted, origin);
    }
}

void printRectangleNotes(PluginModule& plugin, const FilterRunOptions& options, int32_t frameWidth,
                         int32_t frameHeight) {
    for (const ChainLink& link : chainLinks(options)) {
        printRectangleNote(plugin, link.settings, frameWidth, frameHeight, link.origin);
    }
}

void checkRectangleMoves(PluginModule& plugin, const FilterRunOptions& options, int32_t frameWidth,
                         int32_t frameHeight, bool allowed) {
    // With the move allowed, each moved instance gets its note and the run goes on.
    if (allowed) {
        printRectangleNotes(plugin, options, frameWidth, frameHeight);
        return;
    }
    for (const ChainLink& link : chainLinks(options)) {
        const std::optional<LogoRectangle> fitted = movedRectangle(plugin, link.settings, frameWidth, frameHeight);
        if (!fitted) continue;
        // The first moved instance ends the check, so the error names one instance even when
        // several would move.
        throw CliError(originPrefix(link.origin) + "the logo rectangle reaches past the " + std::to_string(frameWidth) +
                       "x" + std::to_string(frameHeight) + " frame: the filter would move it to x " +
                       std::to_string(fitted->x) + ", y " + std::to_string(fitted->y) +
                       " and work on another patch of the picture (a set made for another frame size?); "
                       "--allow-moved runs it there");
    }
}

}  // namespace vanisk::cli
