/*
 * Averages the colour part of what a paste added over 2x2 blocks while leaving its luma sharp,
 * without any quantising. Each frame takes two passes: the first splits pasted minus clean into
 * luma and colour differences and sums the latter per block, the second rebuilds each pixel from
 * its own luma and its block's average on top of the clean pixel. Frames do not influence one
 * another.
 */
#include "tune/colour_spread.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace vanisk::tune {

namespace {

constexpr double kRedWeight = 0.299;
constexpr double kGreenWeight = 0.587;
constexpr double kBlueWeight = 0.114;

int channelOf(uint32_t pixel, int shift) { return static_cast<int>((pixel >> shift) & 0xffu); }

int roundedLevel(double value) { return static_cast<int>(std::lround(std::clamp(value, 0.0, 255.0))); }

}  // namespace

// Overwrites `pasted`, whose size and frame count `clean` must share. The top byte of each pixel
// is kept.
void spreadPastedColour(const CropRun& clean, int columnParity, int rowParity, CropRun& pasted) {
    const int width = pasted.width;
    const int height = pasted.height;
    // Counts partly covered blocks too: width 5 with parity 1 gives 3 blocks, holding column 0,
    // columns 1 and 2, and columns 3 and 4.
    const int blockColumns = (width + columnParity + 1) / 2;
    const int blockRows = (height + rowParity + 1) / 2;
    const std::size_t pixels = pasted.framePixels();
    std::vector<double> luma(pixels);
    std::vector<double> blueDifference(pixels);
    std::vector<double> redDifference(pixels);
    std::vector<double> blockBlue(static_cast<std::size_t>(blockColumns) * static_cast<std::size_t>(blockRows));
    std::vector<double> blockRed(blockBlue.size());
    auto blockOf = [&](int column, int row) {
        return static_cast<std::size_t>((row + rowParity) / 2) * static_cast<std::size_t>(blockColumns) +
               static_cast<std::size_t>((column + columnParity) / 2);
    };
    for (int f = 0; f < pasted.frameCount; ++f) {
        uint32_t* out = pasted.frame(f);
        const uint32_t* truth = clean.frame(f);
        // The sums are reused between frames, so without clearing them one frame's colour would
        // leak into the next.
        std::fill(blockBlue.begin(), blockBlue.end(), 0.0);
        std::fill(blockRed.begin(), blockRed.end(), 0.0);
        for (int row = 0; row < height; ++row) {
            for (int column = 0; column < width; ++column) {
                const std::size_t k = static_cast<std::size_t>(row) * static_cast<std::size_t>(width) + column;
                const double red = channelOf(out[k], 16) - channelOf(truth[k], 16);
                const double green = channelOf(out[k], 8) - channelOf(truth[k], 8);
                const double blue = channelOf(out[k], 0) - channelOf(truth[k], 0);
                luma[k] = kRedWeight * red + kGreenWeight * green + kBlueWeight * blue;
                blueDifference[k] = blue - luma[k];
                redDifference[k] = red - luma[k];
                blockBlue[blockOf(column, row)] += blueDifference[k];
                blockRed[blockOf(column, row)] += redDifference[k];
            }
        }
        // Has to be a separate pass, since a block's sum is complete only after both of its rows
        // have been read.
        for (int row = 0; row < height; ++row) {
            for (int column = 0; column < width; ++column) {
                const std::size_t k = static_cast<std::size_t>(row) * static_cast<std::size_t>(width) + column;
                const std::size_t block = blockOf(column, row);
                // Divides by 4 whatever the crop covers: a difference of 40 in one pixel of a
                // block becomes 10 in each of them.
                const double red = luma[k] + blockRed[block] / 4;
                const double blue = luma[k] + blockBlue[block] / 4;
                // Chosen so that the weighted sum of the three changes equals the pixel's own luma
                // change.
                const double green = (luma[k] - kRedWeight * red - kBlueWeight * blue) / kGreenWeight;
                const uint32_t base = truth[k];
                out[k] = (out[k] & 0xff000000u) |
                         static_cast<uint32_t>(roundedLevel(channelOf(base, 16) + red)) << 16 |
                         static_cast<uint32_t>(roundedLevel(channelOf(base, 8) + green)) << 8 |
                         static_cast<uint32_t>(roundedLevel(channelOf(base, 0) + blue));
            }
        }
    }
}

}  // namespace vanisk::tune
