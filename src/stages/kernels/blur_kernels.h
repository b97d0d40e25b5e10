// The budgeted blur's inner loops, in a plain and an AVX2 build: averaging a
// range of one channel plane or the runs of one row in its three planes, and
// moving a row of pixels in and out of the blur's values.
#pragma once

#include <cstddef>
#include <cstdint>

#include "stages/kernels/vector_kernels.h"

namespace vanisk {

// Averages, in iteration k, the cells of one row whose run (in `runs`,
// `runCount` pairs of end column and budget, the first run starting at
// column 1) has a budget of at least k, in each of three planes
// `planeStride` values apart: each becomes the sum of its left, right,
// below and above neighbours in `below`, `same` and `above`, shifted right
// by 2, written to `to`. Cell of column j sits at index j - origin of every
// plane; the four rows are distinct buffers. Values are at most
// 255 * 65536, so four of them sum below 2^26.
using BlurRowAverager = void (*)(const int32_t* runs, int32_t runCount, int32_t k, int32_t origin,
                                 std::ptrdiff_t planeStride, const uint32_t* below, const uint32_t* same,
                                 const uint32_t* above, uint32_t* to);

// The same for one range [first, end) of cell indexes of one plane. The
// wide build works in whole aligned vectors: every plane starts on a 32-byte
// boundary, the plane stride is a multiple of kBlurPlaneLanes values, and one
// value before and after each plane can be read. It writes the lanes of its
// vectors outside the range with the values `to` holds there.
constexpr std::ptrdiff_t kBlurPlaneLanes = 8;

using BlurRangeAverager = void (*)(const uint32_t* below, const uint32_t* same, const uint32_t* above, uint32_t* to,
                                   std::ptrdiff_t first, std::ptrdiff_t end);

// One channel (at bit `shift`) of `count` pixels into two rows of values,
// each times 65536.
using BlurChannelLoader = void (*)(const uint32_t* pixels, std::ptrdiff_t count, int shift, uint32_t* values,
                                   uint32_t* copy);

// The integer parts of `count` values of each of the three channels into
// `pixels`, top byte 0.
using BlurPixelStorer = void (*)(const uint32_t* red, const uint32_t* green, const uint32_t* blue,
                                 std::ptrdiff_t count, uint32_t* pixels);

struct BlurKernels {
    BlurRowAverager row;
    BlurRangeAverager range;
    BlurChannelLoader load;
    BlurPixelStorer store;
};

// The plain build, which every processor runs, and the AVX2 build (only
// where the compiler builds one, VANISK_WIDE_KERNELS); kernel_tables.h picks.
extern const BlurKernels kPlainBlurKernels;
extern const BlurKernels kWideBlurKernels;

}  // namespace vanisk
