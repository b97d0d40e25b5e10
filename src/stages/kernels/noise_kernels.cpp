#include "stages/kernels/noise_kernels.h"

namespace vanisk {

namespace {

// Where 2n is a power of two (n = 1, 2, 4 .. as the default 2), the remainder
// is the number's low bits, and the two multiplications of remainderOf, the
// most costly part of a block, drop out.
template <bool kPowerOfTwo>
inline int32_t noisyIn(int32_t channel, int32_t level, uint32_t state, const NoiseRemainder& twiceLevel) {
    if (!kPowerOfTwo) return noisyChannel(channel, level, state, twiceLevel);
    const auto low = static_cast<int32_t>(static_cast<uint32_t>(noiseNumber(state)) & (twiceLevel.divisor - 1));
    return clampToByte(channel + (low - level));
}

// The noise goes through the pixels in blocks of kNoiseBlock, whose
// 3 * kNoiseBlock states all follow from the state before the block by one
// multiplication and one addition each (s -> a^i s + c (a^(i-1) + .. + 1)
// for the i-th state). The states of a block, and then its pixels, are then
// independent of one another, which the compiler turns into vector code; the
// numbers are exactly the generator's, in its order.
constexpr int kNoiseBlock = 8;

struct NoiseBlockJumps {
    // [channel][pixel]: the state of the block's draw 3 * pixel + channel.
    uint32_t multiplier[3][kNoiseBlock];
    uint32_t increment[3][kNoiseBlock];
};

constexpr NoiseBlockJumps noiseBlockJumps() {
    NoiseBlockJumps jumps{};
    uint32_t multiplier = 1;
    uint32_t increment = 0;
    for (int draw = 0; draw < 3 * kNoiseBlock; ++draw) {
        multiplier *= kNoiseMultiplier;
        increment = increment * kNoiseMultiplier + kNoiseIncrement;
        jumps.multiplier[draw % 3][draw / 3] = multiplier;
        jumps.increment[draw % 3][draw / 3] = increment;
    }
    return jumps;
}

constexpr NoiseBlockJumps kNoiseBlockJumps = noiseBlockJumps();

// One block of pixels from `generator`, which is left at the block's last
// state. Inlined into a plain and a wide build.
template <bool kPowerOfTwo>
inline __attribute__((always_inline)) void addNoiseToBlock(Pixel32* pixels, int32_t level, uint32_t& generator,
                                                           const NoiseRemainder& twiceLevel) {
    uint32_t red[kNoiseBlock];
    uint32_t green[kNoiseBlock];
    uint32_t blue[kNoiseBlock];
    const uint32_t before = generator;
    for (int p = 0; p < kNoiseBlock; ++p) {
        red[p] = kNoiseBlockJumps.multiplier[0][p] * before + kNoiseBlockJumps.increment[0][p];
        green[p] = kNoiseBlockJumps.multiplier[1][p] * before + kNoiseBlockJumps.increment[1][p];
        blue[p] = kNoiseBlockJumps.multiplier[2][p] * before + kNoiseBlockJumps.increment[2][p];
    }
    for (int p = 0; p < kNoiseBlock; ++p) {
        const Channels c = splitPixel(pixels[p]);
        pixels[p] = composePixel(noisyIn<kPowerOfTwo>(c.red, level, red[p], twiceLevel),
                                 noisyIn<kPowerOfTwo>(c.green, level, green[p], twiceLevel),
                                 noisyIn<kPowerOfTwo>(c.blue, level, blue[p], twiceLevel));
    }
    generator = blue[kNoiseBlock - 1];
}

template <bool kPowerOfTwo>
inline __attribute__((always_inline)) int32_t addNoiseToBlocksBody(Pixel32* row, int32_t width, int32_t level,
                                                                   uint32_t& generator,
                                                                   const NoiseRemainder& twiceLevel) {
    int32_t j = 0;
    for (; j + kNoiseBlock <= width; j += kNoiseBlock) {
        addNoiseToBlock<kPowerOfTwo>(row + j, level, generator, twiceLevel);
    }
    return j;
}

template <bool kPowerOfTwo>
int32_t addNoiseToBlocksPlain(Pixel32* row, int32_t width, int32_t level, uint32_t& generator,
                              const NoiseRemainder& twiceLevel) {
    return addNoiseToBlocksBody<kPowerOfTwo>(row, width, level, generator, twiceLevel);
}

#if VANISK_WIDE_KERNELS
template <bool kPowerOfTwo>
VANISK_WIDE_TARGET int32_t addNoiseToBlocksWide(Pixel32* row, int32_t width, int32_t level, uint32_t& generator,
                                                const NoiseRemainder& twiceLevel) {
    return addNoiseToBlocksBody<kPowerOfTwo>(row, width, level, generator, twiceLevel);
}
#endif

}  // namespace

const NoiseKernels kPlainNoiseKernels{addNoiseToBlocksPlain<false>, addNoiseToBlocksPlain<true>};
#if VANISK_WIDE_KERNELS
const NoiseKernels kWideNoiseKernels{addNoiseToBlocksWide<false>, addNoiseToBlocksWide<true>};
#endif

}  // namespace vanisk
