// Where the logo is pasted to be measured: places in the same band of the
// frame as the real logo, so that they see the same kind of picture and
// motion, inside the frame and clear of the logo and of one another.
#pragma once

#include <vector>

#include "tune/frame_view.h"

namespace vanisk::tune {

// Up to `count` places: the logo's rectangle moved left, right, down and up
// by whole steps of its size plus a gap, rounded up to an even number of
// pixels, nearest first and the directions
// taken in turn, never more than half the frame away. Empty when none fits.
std::vector<PixelRect> choosePastePlaces(const PixelRect& logo, int frameWidth, int frameHeight, int count);

}  // namespace vanisk::tune
