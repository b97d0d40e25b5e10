// The noise's loop over whole blocks of eight pixels of a row, in a plain and
// an AVX2 build, and the arithmetic of one noisy channel that the stage's
// per-pixel tail shares with it.
#pragma once

#include <cstdint>

#include "filter/filter_instance.h"
#include "stages/kernels/vector_kernels.h"
#include "stages/noise_generator.h"
#include "stages/pixel_channels.h"

namespace vanisk {

// channel + (the state's number mod 2n) - n, clamped to 0..255.
inline int32_t noisyChannel(int32_t channel, int32_t level, uint32_t state, const NoiseRemainder& twiceLevel) {
    const int32_t offset = remainderOf(noiseNumber(state), twiceLevel) - level;
    return clampToByte(channel + offset);
}

// Adds the noise to the whole blocks of a row of `width` pixels, drawing from
// `generator` as the generator itself would, three draws a pixel, and leaves
// it at the last state drawn; returns how many pixels the blocks cover.
using NoiseBlocks = int32_t (*)(Pixel32* row, int32_t width, int32_t level, uint32_t& generator,
                                const NoiseRemainder& twiceLevel);

struct NoiseKernels {
    NoiseBlocks blocks;            // any level
    NoiseBlocks powerOfTwoBlocks;  // where 2n is a power of two
};

// The plain build, which every processor runs, and the AVX2 build (only
// where the compiler builds one, VANISK_WIDE_KERNELS); kernel_tables.h picks.
extern const NoiseKernels kPlainNoiseKernels;
extern const NoiseKernels kWideNoiseKernels;

}  // namespace vanisk
