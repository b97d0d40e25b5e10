// Estimates the picture behind a translucent logo from the logo shot over
// black (and over white, or a white level). Writes correctedColours only.
#pragma once

#include <cstdint>

#include "filter/filter_instance.h"
#include "stages/logo_rectangle.h"
#include "stages/kernels/vector_kernels.h"

namespace vanisk {

// Fills correctedColours for every rectangle pixel when correctionMode is 1
// (table) or 2 (black and white bitmaps); does nothing otherwise. Reads the
// frame as delivered, before any stage rewrites it. `width` picks the build
// of the loop that does the double-precision part of method 2.
void correctColours(FilterInstance& instance, const LogoRectangle& frame, KernelWidth width = widestKernels());

// One channel by the black and white bitmaps: c the frame value, b and w the
// bitmaps' values, blackKey and whiteKey the key colours' components.
int32_t correctChannelByRatio(int32_t c, int32_t b, int32_t w, int32_t blackKey, int32_t whiteKey);

}  // namespace vanisk
