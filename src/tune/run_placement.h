// Where the sampled runs of frames lie: each in a stretch of the clip read
// straight through, over a scene change when the stretch holds one. The
// filter keeps the fill it rebuilt at a scene change until the next, so what
// it does across a cut, and between cuts, is part of what a candidate is
// measured on; runs spread evenly would mostly miss the cuts.
#pragma once

#include <cstdint>
#include <vector>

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

}  // namespace vanisk::tune
