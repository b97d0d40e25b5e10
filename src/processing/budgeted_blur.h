// Repeated four-neighbour averaging of the rectangle's interior, with a
// budget per pixel: the number of the last iterations it takes part in.
#pragma once

#include <cstdint>

#include "instance/filter_instance.h"
#include "processing/logo_rectangle.h"

namespace vanisk {

// Runs `iterations` iterations numbered from `iterations` down to 1; a pixel
// is averaged in iteration k when its budget is at least k. Each iteration
// reads a snapshot (workA) of the previous one; values are carried in 16.16
// fixed point (workB) and only the interior is written back, top byte 0.
// A negative count is taken as 0: the interior is written back unchanged.
void budgetedBlur(const LogoRectangle& frame, FixedTriple* workA, FixedTriple* workB, const int32_t* budgets,
                  int32_t iterations);

}  // namespace vanisk
