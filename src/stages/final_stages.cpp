#include "stages/final_stages.h"

#include "stages/budgeted_blur.h"
#include "stages/noise_generator.h"
#include "stages/pixel_channels.h"
#include "stages/kernels/vector_kernels.h"

namespace vanisk {

namespace {

constexpr int32_t kLargestNoiseLevel = (1 << 30) - 1;

// The weighted mix, evaluated as it always has been: the reference times f
// plus (1 - f) times the current value, truncated.
int32_t mixChannel(int32_t reference, int32_t current, double f) {
    const double referencePart = reference * f;
    const double currentPart = (1.0 - f) * current;
    return static_cast<int32_t>(referencePart + currentPart);
}

Pixel32 mixPixel(const Channels& reference, const Channels& current, double f) {
    return composePixel(mixChannel(reference.red, current.red, f), mixChannel(reference.green, current.green, f),
                        mixChannel(reference.blue, current.blue, f));
}

int32_t noisy(int32_t channel, int32_t level, uint32_t state, const NoiseRemainder& twiceLevel) {
    const int32_t offset = remainderOf(noiseNumber(state), twiceLevel) - level;
    return clampToByte(channel + offset);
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
        pixels[p] = composePixel(noisy(c.red, level, red[p], twiceLevel), noisy(c.green, level, green[p], twiceLevel),
                                 noisy(c.blue, level, blue[p], twiceLevel));
    }
    generator = blue[kNoiseBlock - 1];
}

// The whole blocks of a row of `width` pixels; returns how many pixels they
// cover.
int32_t addNoiseToBlocks(Pixel32* row, int32_t width, int32_t level, uint32_t& generator,
                         const NoiseRemainder& twiceLevel) {
    int32_t j = 0;
    for (; j + kNoiseBlock <= width; j += kNoiseBlock) addNoiseToBlock(row + j, level, generator, twiceLevel);
    return j;
}

#if VANISK_WIDE_KERNELS
VANISK_WIDE_TARGET int32_t addNoiseToBlocksWide(Pixel32* row, int32_t width, int32_t level, uint32_t& generator,
                                                const NoiseRemainder& twiceLevel) {
    int32_t j = 0;
    for (; j + kNoiseBlock <= width; j += kNoiseBlock) addNoiseToBlock(row + j, level, generator, twiceLevel);
    return j;
}
#endif

// One pixel, three draws.
void addNoiseToPixel(Pixel32& pixel, int32_t level, uint32_t& generator, const NoiseRemainder& twiceLevel) {
    const uint32_t red = noiseStep(generator);
    const uint32_t green = noiseStep(red);
    generator = noiseStep(green);
    const Channels c = splitPixel(pixel);
    pixel = composePixel(noisy(c.red, level, red, twiceLevel), noisy(c.green, level, green, twiceLevel),
                         noisy(c.blue, level, generator, twiceLevel));
}

}  // namespace

void applyFinalBlend(const FilterInstance& instance, const LogoRectangle& destination, const LogoRectangle& source,
                     double blendFactor) {
    const bool corrected = instance.correctionMode != kCorrectionNone;
    const bool partial = blendFactor > 0.0 && blendFactor < 1.0;
    // Exactly 1 shows the corrected colours; the source at weight 1 would
    // only repeat the copy, which no stage has changed in that case.
    const bool whole = corrected && blendFactor == 1.0;
    if (!partial && !whole) return;
    // Row pointers and locals: the pixel stores are 32-bit integers, which the
    // compiler must otherwise assume may change the instance's and the
    // rectangle's fields, and would read them again for every pixel.
    const int32_t* const keepMask = instance.keepMask;
    const RgbColour* const correctedColours = instance.correctedColours;
    const int32_t width = destination.width;
    for (int32_t m = 0; m < destination.height; ++m) {
        Pixel32* const row = rectanglePixel(destination, m, 0);
        const Pixel32* const sourceRow = rectanglePixel(source, m, 0);
        const int32_t* const keepRow = keepMask + tableIndex(destination, m, 0);
        const RgbColour* const correctedRow = correctedColours + tableIndex(destination, m, 0);
        for (int32_t j = 0; j < width; ++j) {
            if (keepRow[j] != 0) continue;
            if (corrected) {
                const Channels reference{correctedRow[j].red, correctedRow[j].green, correctedRow[j].blue};
                row[j] = whole ? composePixel(reference) : mixPixel(reference, splitPixel(row[j]), blendFactor);
            } else {
                row[j] = mixPixel(splitPixel(sourceRow[j]), splitPixel(row[j]), blendFactor);
            }
        }
    }
}

void applyRectangleBlur(const FilterInstance& instance, const LogoRectangle& destination) {
    const int32_t iterations = blurIterationsOf(instance.bb);
    if (iterations == 0) return;
    budgetedBlur(destination, instance.blurWorkA, instance.blurWorkB, instance.stageScratch, instance.featherMap,
                 iterations);
}

void addNoise(const FilterInstance& instance, const LogoRectangle& destination, KernelWidth width) {
    const int32_t level = instance.noiseLevel;
    if (level <= 0 || level > kLargestNoiseLevel) return;
    // Three draws per pixel make the noise the most frequent arithmetic of
    // the run: whole blocks go at once, the rest of a row pixel by pixel, and
    // the modulo by 2n is a multiplication.
    const NoiseRemainder twiceLevel = noiseRemainderBy(2 * static_cast<uint32_t>(level));
    auto blocks = addNoiseToBlocks;
#if VANISK_WIDE_KERNELS
    if (width == KernelWidth::Wide) blocks = addNoiseToBlocksWide;
#else
    (void)width;
#endif
    uint32_t generator = takeNoiseGeneratorState();
    for (int32_t m = 0; m < destination.height; ++m) {
        Pixel32* row = rectanglePixel(destination, m, 0);
        for (int32_t j = blocks(row, destination.width, level, generator, twiceLevel); j < destination.width; ++j) {
            addNoiseToPixel(row[j], level, generator, twiceLevel);
        }
    }
    returnNoiseGeneratorState(generator);
}

}  // namespace vanisk
