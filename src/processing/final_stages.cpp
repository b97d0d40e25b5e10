#include "processing/final_stages.h"

#include "processing/budgeted_blur.h"
#include "processing/noise_generator.h"
#include "processing/pixel_channels.h"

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

}  // namespace

void applyFinalBlend(const FilterInstance& instance, const LogoRectangle& destination, const LogoRectangle& source,
                     double blendFactor) {
    const bool corrected = instance.correctionMode != 0;
    const bool partial = blendFactor > 0.0 && blendFactor < 1.0;
    // Exactly 1 shows the corrected colours; the source at weight 1 would
    // only repeat the copy, which no stage has changed in that case.
    const bool whole = corrected && blendFactor == 1.0;
    if (!partial && !whole) return;
    for (int32_t m = 0; m < destination.height; ++m) {
        for (int32_t j = 0; j < destination.width; ++j) {
            const std::size_t k = tableIndex(destination, m, j);
            if (instance.keepMask[k] != 0) continue;
            Pixel32& pixel = *rectanglePixel(destination, m, j);
            if (corrected) {
                const ChannelTriple& c = instance.correctedColours[k];
                const Channels reference{c.red, c.green, c.blue};
                pixel = whole ? composePixel(reference) : mixPixel(reference, splitPixel(pixel), blendFactor);
            } else {
                pixel = mixPixel(splitPixel(*rectanglePixel(source, m, j)), splitPixel(pixel), blendFactor);
            }
        }
    }
}

void applyRectangleBlur(const FilterInstance& instance, const LogoRectangle& destination) {
    if (instance.bb <= 0) return;
    budgetedBlur(destination, instance.blurWorkA, instance.blurWorkB, instance.stageScratch, instance.featherMap,
                 instance.bb);
}

void addNoise(const FilterInstance& instance, const LogoRectangle& destination) {
    const int32_t level = instance.noiseLevel;
    if (level <= 0 || level > kLargestNoiseLevel) return;
    // Three draws per pixel make the noise the most frequent arithmetic of
    // the run. The draws for red, green and blue come from three interleaved
    // sequences of every third state, which together are the generator's
    // sequence in its order (red first, pixel by pixel), and the modulo by 2n
    // is a multiplication.
    const NoiseRemainder twiceLevel = noiseRemainderBy(2 * static_cast<uint32_t>(level));
    uint32_t generator = takeNoiseGeneratorState();
    uint32_t red = noiseStep(generator);
    uint32_t green = noiseStep(red);
    uint32_t blue = noiseStep(green);
    for (int32_t m = 0; m < destination.height; ++m) {
        Pixel32* row = rectanglePixel(destination, m, 0);
        for (int32_t j = 0; j < destination.width; ++j) {
            const Channels c = splitPixel(row[j]);
            row[j] = composePixel(noisy(c.red, level, red, twiceLevel), noisy(c.green, level, green, twiceLevel),
                                  noisy(c.blue, level, blue, twiceLevel));
            generator = blue;  // the state after this pixel's last draw
            red = noiseThreeSteps(red);
            green = noiseThreeSteps(green);
            blue = noiseThreeSteps(blue);
        }
    }
    returnNoiseGeneratorState(generator);
}

}  // namespace vanisk
