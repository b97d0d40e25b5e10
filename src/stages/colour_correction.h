// Estimates the picture behind a translucent logo from the logo shot over
// black (and over white, or a white level). Writes correctedColours only.
#pragma once

#include <cstdint>

#include "filter/filter_instance.h"
#include "stages/logo_rectangle.h"
#include "stages/kernels/correction_kernels.h"

namespace vanisk {

// Fills correctedColours for the rectangle pixels the blend reads (the
// masked ones) when correctionMode is 1 (table) or 2 (black and white
// bitmaps); does nothing otherwise. Reads the frame as delivered, before any
// stage rewrites it: by the start-up tables where the start built them,
// otherwise as correctWholeRectangle.
void correctColours(FilterInstance& instance, const LogoRectangle& frame, const CorrectionKernels& kernels);

// The correction of every rectangle pixel, computed: the plain version of the
// tables, and what a set too varied for them runs. The double-precision part
// of method 2 goes through `kernels`, a batch of pixels at a time.
void correctWholeRectangle(FilterInstance& instance, const LogoRectangle& frame, const CorrectionKernels& kernels);

// The masked pixels by the start-up tables (which must exist).
void correctMaskedPixelsByTables(const FilterInstance& instance, const LogoRectangle& frame);

// One channel by the black and white bitmaps: c the frame value, b and w the
// bitmaps' values, blackKey and whiteKey the key colours' components.
int32_t correctChannelByRatio(int32_t c, int32_t b, int32_t w, int32_t blackKey, int32_t whiteKey);

}  // namespace vanisk
