// A stretch of a clip's frames, by number: the frames where the logo shows,
// which the tuning samples.
#pragma once

#include <cstdint>
#include <vector>

namespace vanisk::tune {

// Frames `first` .. `last`, both included.
struct FrameRange {
    int64_t first = 0;
    int64_t last = 0;

    friend bool operator==(const FrameRange&, const FrameRange&) = default;
};

// The frames the ranges hold together (ranges with last < first hold none).
int64_t framesIn(const std::vector<FrameRange>& ranges);

}  // namespace vanisk::tune
