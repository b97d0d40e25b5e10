// Repeated four-neighbour averaging of the rectangle's interior, with a
// budget per pixel: the number of the last iterations it takes part in.
#pragma once

#include <cstdint>

#include "instance/filter_instance.h"
#include "processing/logo_rectangle.h"
#include "processing/vector_kernels.h"

namespace vanisk {

// Runs `iterations` iterations numbered from `iterations` down to 1; a pixel
// is averaged in iteration k when its budget is at least k. Each iteration
// reads only the values of the previous one; values are carried in 16.16
// fixed point in the two work buffers and only the interior is written back,
// top byte 0. A negative count is taken as 0: the interior is written back
// unchanged. `runEnds` is scratch of one int per rectangle pixel; the work
// buffers and `runEnds` hold nothing of use after the call.
// `kernel` picks the build of the loop that averages a stretch of values.
void budgetedBlur(const LogoRectangle& frame, FixedTriple* workA, FixedTriple* workB, int32_t* runEnds,
                  const int32_t* budgets, int32_t iterations, KernelWidth kernel = widestKernels());

}  // namespace vanisk
