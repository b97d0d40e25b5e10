// The noise that keeps the rebuilt area from looking flat, the last stage of
// every processed frame.
#pragma once

#include "filter/filter_instance.h"
#include "stages/logo_rectangle.h"
#include "stages/kernels/noise_kernels.h"

namespace vanisk {

// Adds (number mod 2n) - n to R, G and B of every rectangle pixel, drawing
// three numbers per pixel in that order, rows from the bottom up, left to
// right, clamped to 0..255. Only for 1 <= n < 2^30, where 2n fits. The
// whole blocks of eight pixels of each row go through `kernels`.
void addNoise(const FilterInstance& instance, const LogoRectangle& destination, const NoiseKernels& kernels);

}  // namespace vanisk
