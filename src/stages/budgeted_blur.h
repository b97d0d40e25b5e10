// Repeated four-neighbour averaging of the rectangle's interior, with a
// budget per pixel: the number of the last iterations it takes part in.
#pragma once

#include <cstddef>
#include <cstdint>

#include "filter/filter_instance.h"
#include "stages/logo_rectangle.h"
#include "stages/kernels/blur_kernels.h"

namespace vanisk {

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

// The cells each of the blur's two work buffers needs for a rectangle of
// this size: one per rectangle pixel and some room to align its rows.
std::size_t blurWorkCells(int32_t width, int32_t height);

// A budget map as the blur walks it, for one iteration count: the runs of
// equal budgets of every interior row, each budget clamped to 0 .. count,
// and the largest of them (the iterations that average anything). One block
// of blurRunTableSize ints; a constant map can be split once at start.
std::size_t blurRunTableSize(int32_t width, int32_t height);

// Splits `budgets` (width x height) for `iterations` (negative counts as 0)
// into `table`.
void splitBlurBudgets(const int32_t* budgets, int32_t width, int32_t height, int32_t iterations, int32_t* table);

// Runs the iterations numbered from the count down to 1 that `table` holds;
// a pixel is averaged in iteration k when its budget is at least k. Each
// iteration reads only the values of the previous one; values are carried
// in 16.16 fixed point in the two work buffers (blurWorkCells cells each,
// nothing of use in them after the call) and only the interior is
// written back, top byte 0; without an iteration that averages anything the
// interior is written back unchanged. `kernel` picks the build of the loop
// that averages a row.
void blurByRuns(const LogoRectangle& frame, FixedTriple* workA, FixedTriple* workB, const int32_t* table,
                const BlurKernels& kernels);

// splitBlurBudgets into `runTable` (blurRunTableSize ints of scratch), then
// blurByRuns.
void budgetedBlur(const LogoRectangle& frame, FixedTriple* workA, FixedTriple* workB, int32_t* runTable,
                  const int32_t* budgets, int32_t iterations, const BlurKernels& kernels);

}  // namespace vanisk
