#include "stages/noise.h"

#include "stages/noise_generator.h"
#include "stages/pixel_channels.h"

namespace vanisk {

namespace {

constexpr int32_t kLargestNoiseLevel = (1 << 30) - 1;

// One pixel, three draws.
void addNoiseToPixel(Pixel32& pixel, int32_t level, uint32_t& generator, const NoiseRemainder& twiceLevel) {
    const uint32_t red = noiseStep(generator);
    const uint32_t green = noiseStep(red);
    generator = noiseStep(green);
    const Channels c = splitPixel(pixel);
    pixel = composePixel(noisyChannel(c.red, level, red, twiceLevel), noisyChannel(c.green, level, green, twiceLevel),
                         noisyChannel(c.blue, level, generator, twiceLevel));
}

}  // namespace

void addNoise(const FilterInstance& instance, const LogoRectangle& destination, const NoiseKernels& kernels) {
    const int32_t level = instance.noiseLevel;
    if (level <= 0 || level > kLargestNoiseLevel) return;
    // Three draws per pixel make the noise the most frequent arithmetic of
    // the run: whole blocks go at once, the rest of a row pixel by pixel, and
    // the modulo by 2n is a multiplication.
    const NoiseRemainder twiceLevel = noiseRemainderBy(2 * static_cast<uint32_t>(level));
    const bool powerOfTwo = (twiceLevel.divisor & (twiceLevel.divisor - 1)) == 0;
    const NoiseBlocks blocks = powerOfTwo ? kernels.powerOfTwoBlocks : kernels.blocks;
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
