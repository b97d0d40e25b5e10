// The double-precision part of the colour correction by the black and white
// bitmaps, in a plain and an AVX2 build, over a batch of channel values.
//
// The divisions set the pace of the correction and are slow one at a time,
// while the vector units divide two or four doubles per instruction. So the
// logo pixels of a row are gathered, up to kRatioBatch at a time, as channel
// values side by side; the double-precision part runs as one loop without
// branches over all of them (where c = b = w it divides 0 by 1 instead of 0 by
// 0, and the value is not used), and the choice and the clamp follow one value
// at a time. Each operation is the one of the one-channel correction, in its
// order, in IEEE double precision, so the values are the same.
#pragma once

#include <cstdint>

#include "stages/kernels/vector_kernels.h"

namespace vanisk {

constexpr int kRatioBatch = 64;
constexpr int kRatioValues = 3 * kRatioBatch;

struct RatioBatch {
    int32_t frame[kRatioValues];        // c
    int32_t spread[kRatioValues];       // |c - b| + |c - w|
    int32_t towardBlack[kRatioValues];  // c - b
    int32_t divisor[kRatioValues];      // spread, or 1 where it is 0
    int32_t overBlack[kRatioValues];    // b - black key
    int32_t overWhite[kRatioValues];    // w - white key
    int32_t excess[kRatioValues];       // trunc(s), what the kernel writes
    int32_t column[kRatioBatch];
    int pixels;
};

// Fills `excess` for the batch's 3 * pixels values.
using RatioExcess = void (*)(RatioBatch& batch);

struct CorrectionKernels {
    RatioExcess ratioExcess;
};

// The plain build, which every processor runs, and the AVX2 build (only
// where the compiler builds one, VANISK_WIDE_KERNELS); kernel_tables.h picks.
extern const CorrectionKernels kPlainCorrectionKernels;
extern const CorrectionKernels kWideCorrectionKernels;

}  // namespace vanisk
