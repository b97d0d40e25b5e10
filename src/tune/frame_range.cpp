/*
 * Counts frames over inclusive ranges; frames shared by overlapping ranges count once per range.
 */
#include "tune/frame_range.h"

#include <algorithm>

namespace vanisk::tune {

int64_t framesIn(const std::vector<FrameRange>& ranges) {
    int64_t frames = 0;
    for (const FrameRange& range : ranges) frames += std::max<int64_t>(0, range.last - range.first + 1);
    return frames;
}

}  // namespace vanisk::tune
