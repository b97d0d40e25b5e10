// Rebuilds the masked interior pixels from the unmasked pixels around them,
// in three passes of decreasing caution, in place in the frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "filter/filter_instance.h"
#include "stages/kernels/pass_kernels.h"
#include "stages/logo_rectangle.h"

namespace vanisk {

// passState values the passes leave behind.
constexpr int32_t kStateWaiting = 0;  // not rebuilt by pass 1 or 2 (or rebuilt by pass 3)
constexpr int32_t kStateKeep = 1;
constexpr int32_t kStateFirstPass = 2;
constexpr int32_t kStateSecondPass = 3;

// The ints of stageScratch the second and third passes use: one per pixel and
// one per column.
inline std::size_t passScratchSize(int32_t width, int32_t height) {
    return static_cast<std::size_t>(width) * static_cast<std::size_t>(height) + static_cast<std::size_t>(width);
}

// The direction the second pass takes after a first pass in `firstPassWeight`.
int32_t secondPassWeightAfter(int32_t firstPassWeight);

// Between the nearest keep pixels in direction `weight` (1 vertical, else
// horizontal), where they agree within t1; marks the pixels 2. `kernel`
// picks the build of the row loop, which gives the same bytes either way.
void runFirstPass(FilterInstance& instance, const LogoRectangle& frame, int32_t weight,
                  const PassKernels& kernels);

// Between the nearest known pixels in direction `weight`, where they agree
// within t2; marks the pixels 3. A run fills progressively from its lower or
// left end.
void runSecondPass(FilterInstance& instance, const LogoRectangle& frame, int32_t weight,
                   const PassKernels& kernels);

// Every pixel still waiting, from the vertical pair, the horizontal pair or
// all four known neighbours, by the contrast rule with t3; writes no state.
void runThirdPass(const FilterInstance& instance, const LogoRectangle& frame, const PassKernels& kernels);

// The three passes in order, each followed by its trace block when `trace`
// is open.
void runInterpolationPasses(FilterInstance& instance, const LogoRectangle& frame, int32_t firstPassWeight,
                            std::FILE* trace, const PassKernels& kernels);

}  // namespace vanisk
