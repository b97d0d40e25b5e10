// Repeated four-neighbour averaging of the rectangle's interior, with a
// budget per pixel: the number of the last iterations it takes part in.
#pragma once

#include <cstdint>

#include "filter/filter_instance.h"
#include "stages/logo_rectangle.h"
#include "stages/kernels/vector_kernels.h"

namespace vanisk {

// Runs `iterations` iterations numbered from `iterations` down to 1; a pixel
// is averaged in iteration k when its budget is at least k. Each iteration
// reads only the values of the previous one; values are carried in 16.16
// fixed point in the two work buffers and only the interior is written back,
// top byte 0. A negative count is taken as 0: the interior is written back
// unchanged. `runEnds` is scratch of one int per rectangle pixel; the work
// buffers and `runEnds` hold nothing of use after the call.
// `kernel` picks the build of the loop that averages a stretch of values.
// The most iterations a blur setting (b2, b3, bb) runs. The editor's script
// keeps these settings in 8 bits, so a chain restored from a script never
// asks for more; larger values (from the defaults file or typed into the
// dialog) would make every frame take up to two billion iterations.
constexpr int32_t kMostBlurIterations = 255;

// The iteration count of a blur setting: negative counts as 0, and counts
// above kMostBlurIterations as that.
inline int32_t blurIterationsOf(int32_t setting) {
    if (setting < 0) return 0;
    return setting > kMostBlurIterations ? kMostBlurIterations : setting;
}

void budgetedBlur(const LogoRectangle& frame, FixedTriple* workA, FixedTriple* workB, int32_t* runEnds,
                  const int32_t* budgets, int32_t iterations, KernelWidth kernel = widestKernels());

}  // namespace vanisk
