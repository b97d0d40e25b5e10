// Luma at half resolution, one value per 2x2 block of frame pixels: the
// search works on it, which halves the work per frame and still shows the
// strokes of small text.
#pragma once

#include <cstdint>
#include <vector>

#include "extract/frame_view.h"

namespace vanisk::extract {

// The luma of the 2x2 block whose top-left frame pixel is (2 * hx, 2 * hy).
// The view must cover the block.
int halfLumaAt(const FrameView& frame, int hx, int hy);

// Fills `plane` (hw x hh values, rows top down) for a whole frame,
// hw = width / 2 and hh = height / 2.
void halfLumaPlane(const FrameView& frame, int hw, int hh, std::vector<uint8_t>& plane);

}  // namespace vanisk::extract
