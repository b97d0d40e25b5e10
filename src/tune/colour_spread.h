// The codec's halved colour planes, as the pasted logo meets them: the real
// logo was blended in before the source was encoded in 4:2:0, so its colour
// edges spread over 2x2 blocks, which colour correction then leaves as
// halos; a logo pasted onto decoded frames has sharp colour edges instead.
#pragma once

#include "tune/crop_run.h"

namespace vanisk::tune {

// Passes what the paste added (pasted − clean, per frame) through 4:2:0:
// its luma (BT.601 weights) is kept at every pixel, its colour differences
// are averaged over the 2x2 blocks of the frame's grid and spread back over
// them, as a decoder that repeats each colour sample does. `columnParity`
// and `rowParity` (0 or 1) place the crop's top-left pixel in the grid.
// Outside the crop the paste added nothing, so a block cut by its edge
// averages zeros there.
void spreadPastedColour(const CropRun& clean, int columnParity, int rowParity, CropRun& pasted);

}  // namespace vanisk::tune
