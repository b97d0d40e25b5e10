// Elapsed and remaining times as progress lines show them.
#pragma once

#include <string>

namespace vanisk::cli {

// "1:05" or "1:02:03"; negative times show as "0:00".
std::string formatClock(double seconds);

}  // namespace vanisk::cli
