// Where the sampled runs of frames lie: each in a stretch of the clip read
// straight through, over a scene change when the stretch holds one. The
// filter keeps the fill it rebuilt at a scene change until the next, so what
// it does across a cut, and between cuts, is part of what a candidate is
// measured on; runs spread evenly would mostly miss the cuts.
#pragma once

#include <cstdint>
#include <vector>

#include "tune/frame_range.h"
#include "tune/frame_view.h"

namespace vanisk::tune {

// A change from one frame to the next this many times the stretch's median
// change, and of at least kCutLevel levels on average, is a cut.
constexpr double kCutRatio = 2.5;
constexpr double kCutLevel = 6.0;

// The mean absolute change per channel, in levels, of the means of 8x8
// blocks of the areas from one frame to the next; both views must cover them.
double bandChange(const FrameView& before, const FrameView& after, const std::vector<PixelRect>& areas);

// The offset of the run of `length` frames in a stretch of changes.size() + 1
// frames, where changes[i] is the change from frame i to i + 1: the biggest
// change, when it is a cut, falls in the middle of the run (the run then
// shows the end of one scene and the start of the next); otherwise the run
// is the stretch's middle. Sets `cut` to the offset of the first frame after
// the cut, or -1.
int runOffsetInStretch(const std::vector<double>& changes, int length, int& cut);

// A stretch of frames to read straight through.
struct Stretch {
    int64_t start = 0;
    int length = 0;

    friend bool operator==(const Stretch&, const Stretch&) = default;
};

// The stretches of `length` frames that start at `offsets`, offsets counted
// in the frames of `segments` laid end to end (their order kept): each lands
// in the segment its offset falls in, moved back so that it ends with the
// segment, cut to the segment when that is shorter. Sampling only the
// segments keeps the measurement on the frames that show the logo: an ad
// break's picture says nothing of the codec's noise under the logo.
std::vector<Stretch> stretchesInSegments(const std::vector<FrameRange>& segments, const std::vector<int64_t>& offsets,
                                         int length);

}  // namespace vanisk::tune
