/*
 * Turns a number of seconds into clock text and adds the hours field only from 3600 seconds up.
 */
#include "app/clock_text.h"

#include <cstdio>

namespace vanisk::cli {

std::string formatClock(double seconds) {
    // Adding a half before the cast rounds to the nearest second: 59.6 becomes 60 and shows as
    // "1:00".
    const long whole = seconds < 0 ? 0 : static_cast<long>(seconds + 0.5);
    char text[32];
    if (whole >= 3600) {
        std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", whole / 3600, whole / 60 % 60, whole % 60);
    } else {
        std::snprintf(text, sizeof text, "%ld:%02ld", whole / 60, whole % 60);
    }
    return text;
}

}  // namespace vanisk::cli
