// The picture at half resolution, one value per channel and 2x2 block of
// frame pixels: the search works on it, which quarters the work per frame
// and still shows the strokes of small text.
#pragma once

#include <cstdint>
#include <vector>

#include "extract/frame_view.h"

namespace vanisk::extract {

// Channel `ch` (0 blue, 1 green, 2 red) of the 2x2 block whose top-left
// frame pixel is (2 * hx, 2 * hy). The view must cover the block.
int halfChannelAt(const FrameView& frame, int hx, int hy, int ch);

// Fills `planes` with three planes of hw x hh bytes, blue, green and red one
// after the other, rows top down, for a whole frame: hw = width / 2 and
// hh = height / 2.
void halfResolutionPlanes(const FrameView& frame, int hw, int hh, std::vector<uint8_t>& planes);

}  // namespace vanisk::extract
