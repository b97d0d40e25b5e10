// A run whose frame window holds none of the clip's frames writes an
// unchanged copy and looks as if it worked: it is refused instead.
#pragma once

#include <cstdint>
#include <string>

#include "plugin/frame_filter.h"

namespace vanisk::cli {

// The clip's frames as the filter numbers them: `firstFrame` on, `count` of
// them (0: not known before the end, as for a pipe). `countExact` false lets
// the last frame be one off (a count from the duration).
struct ClipFrames {
    uint32_t firstFrame = 0;
    int64_t count = 0;
    bool countExact = true;
};

// Throws CliError when an instance's window ends before it starts (a usage
// error; end 0 means no end), or when it starts past the clip's last frame,
// naming `input` (and, in a chain, the instance's origin).
void checkFrameWindows(const FrameFilter& filter, const FilterRunOptions& options, const ClipFrames& clip,
                       const std::string& input);

}  // namespace vanisk::cli
