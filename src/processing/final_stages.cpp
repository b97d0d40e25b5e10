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

int32_t noisy(int32_t channel, int32_t level, uint32_t& generator, const NoiseRemainder& twiceLevel) {
    const int32_t offset = remainderOf(drawNoiseRandom(generator), twiceLevel) - level;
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
    // Three draws per channel triple make the noise the most frequent
    // arithmetic of the run: the generator runs on a local copy of its state
    // and the modulo by 2n is a multiplication.
    const NoiseRemainder twiceLevel = noiseRemainderBy(2 * static_cast<uint32_t>(level));
    uint32_t generator = takeNoiseGeneratorState();
    for (int32_t m = 0; m < destination.height; ++m) {
        Pixel32* row = rectanglePixel(destination, m, 0);
        for (int32_t j = 0; j < destination.width; ++j) {
            const Channels c = splitPixel(row[j]);
            // Three draws per pixel, red first: the sequence is part of the result.
            const int32_t red = noisy(c.red, level, generator, twiceLevel);
            const int32_t green = noisy(c.green, level, generator, twiceLevel);
            const int32_t blue = noisy(c.blue, level, generator, twiceLevel);
            row[j] = composePixel(red, green, blue);
        }
    }
    returnNoiseGeneratorState(generator);
}

}  // namespace vanisk
