// The last stages of every processed frame: the blend of the fill with the
// frame's own (or corrected) colours, the feathered blur of the whole
// rectangle, and the noise that keeps the rebuilt area from looking flat.
#pragma once

#include "filter/filter_instance.h"
#include "stages/logo_rectangle.h"
#include "stages/kernels/vector_kernels.h"

namespace vanisk {

// Mixes every masked pixel with its reference colour, weighted by
// blendFactor: the corrected colour when a correction mode is active, the
// source frame otherwise. Keep pixels are never touched.
void applyFinalBlend(const FilterInstance& instance, const LogoRectangle& destination, const LogoRectangle& source,
                     double blendFactor);

// The budgeted blur over the rectangle with featherMap as budgets and bb
// iterations; a bb of 0 or less (negative only from out-of-range settings)
// means no blur.
void applyRectangleBlur(const FilterInstance& instance, const LogoRectangle& destination);

// Adds (number mod 2n) - n to R, G and B of every rectangle pixel, drawing
// three numbers per pixel in that order, rows from the bottom up, left to
// right, clamped to 0..255. Only for 1 <= n < 2^30, where 2n fits. `width`
// picks the build of the loop over whole blocks of pixels.
void addNoise(const FilterInstance& instance, const LogoRectangle& destination,
              KernelWidth width = widestKernels());

}  // namespace vanisk
