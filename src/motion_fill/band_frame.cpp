/*
 * Prepares what the alignment reads of a band, the frame area around the logo. The masks depend on
 * the band's geometry and not on a picture, so one set serves each frame of that band. A frame's
 * buffers are sized first and then loaded with its colours and a luma pyramid. Masks and pyramid
 * halve alike, so a mask pixel and a luma pixel at the same level and position describe the same
 * patch.
 */
#include "motion_fill/band_frame.h"

#include <algorithm>

namespace vanisk::motion_fill {

BandMasks makeBandMasks(int bandWidth, int bandHeight, const PixelRect& logoInBand, const uint8_t* mask,
                        std::ptrdiff_t maskStride, int growth, const std::vector<PixelRect>& alsoBlocked,
                        const uint8_t* covered) {
    // Without a separate covered area, the mask alone decides what is blocked.
    if (covered == nullptr) covered = mask;
    BandMasks masks;
    masks.width = bandWidth;
    masks.height = bandHeight;
    masks.logo = logoInBand;
    masks.fill.assign(static_cast<std::size_t>(logoInBand.width) * logoInBand.height, 0);
    std::vector<uint8_t>& grown = masks.blocked[0];
    grown.assign(static_cast<std::size_t>(bandWidth) * bandHeight, 0);
    for (int y = 0; y < logoInBand.height; ++y) {
        for (int x = 0; x < logoInBand.width; ++x) {
            // The fill marks mask pixels only, ungrown and in logo coordinates; covered pixels
            // widen just the blocked area.
            if (mask[y * maskStride + x] != 0) masks.fill[static_cast<std::size_t>(y) * logoInBand.width + x] = 1;
            if (covered[y * maskStride + x] == 0 && mask[y * maskStride + x] == 0) continue;
            const int bx = logoInBand.x + x, by = logoInBand.y + y;
            // Each such pixel blocks a square cut off at the band's edges: with growth 2, a pixel
            // at column 10 blocks columns 8 to 12.
            for (int gy = std::max(0, by - growth); gy <= std::min(bandHeight - 1, by + growth); ++gy) {
                std::fill(grown.begin() + static_cast<std::ptrdiff_t>(gy) * bandWidth + std::max(0, bx - growth),
                          grown.begin() + static_cast<std::ptrdiff_t>(gy) * bandWidth +
                              std::min(bandWidth, bx + growth + 1),
                          uint8_t{1});
            }
        }
    }
    for (const PixelRect& area : alsoBlocked) {
        const int left = std::max(0, area.x - growth), right = std::min(bandWidth, area.x + area.width + growth);
        for (int gy = std::max(0, area.y - growth); gy < std::min(bandHeight, area.y + area.height + growth); ++gy) {
            // An area beyond the band gives left >= right, which std::fill must not get: in a band
            // 100 wide, x = 110 with growth 4 gives 106 and 100.
            if (left < right)
                std::fill(grown.begin() + static_cast<std::ptrdiff_t>(gy) * bandWidth + left,
                          grown.begin() + static_cast<std::ptrdiff_t>(gy) * bandWidth + right, uint8_t{1});
        }
    }
    for (int level = 1; level < kLumaLevels; ++level) {
        const int w = masks.levelWidth(level), h = masks.levelHeight(level);
        const int fineW = masks.levelWidth(level - 1), fineH = masks.levelHeight(level - 1);
        const std::vector<uint8_t>& fine = masks.blocked[level - 1];
        std::vector<uint8_t>& coarse = masks.blocked[level];
        coarse.assign(static_cast<std::size_t>(w) * h, 0);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                // One blocked pixel blocks the coarse one, because the coarse luma averages the
                // same pixels and would mix the logo in.
                uint8_t any = 0;
                for (int fy = 2 * y; fy < std::min(fineH, 2 * y + 2); ++fy)
                    for (int fx = 2 * x; fx < std::min(fineW, 2 * x + 2); ++fx) any |= fine[static_cast<std::size_t>(fy) * fineW + fx];
                coarse[static_cast<std::size_t>(y) * w + x] = any;
            }
        }
    }
    for (int level = 0; level < kLumaLevels; ++level)
        masks.openPixels[level] =
            static_cast<int>(std::count(masks.blocked[level].begin(), masks.blocked[level].end(), uint8_t{0}));
    // Holds for each pixel whether it or its right, lower or diagonal neighbour is blocked, so a
    // bilinear sample needs one lookup. At the last column and row the pixel stands in for its
    // missing neighbour, as in bilinearLuma. Built from the grown mask, so it must follow both
    // blocking passes.
    masks.footprintBlocked.assign(grown.size(), 0);
    for (int y = 0; y < bandHeight; ++y) {
        const int below = y + 1 < bandHeight ? y + 1 : y;
        for (int x = 0; x < bandWidth; ++x) {
            const int right = x + 1 < bandWidth ? x + 1 : x;
            const auto at = [&](int column, int row) { return grown[static_cast<std::size_t>(row) * bandWidth + column]; };
            masks.footprintBlocked[static_cast<std::size_t>(y) * bandWidth + x] =
                at(x, y) | at(right, y) | at(x, below) | at(right, below);
        }
    }
    // A summed-area table with an extra zero row and column: entry (x + 1, y + 1) counts the
    // blocked pixels from the top left corner through (x, y). Four entries then give the count in
    // a rectangle of any size, with no special case at the edges.
    const std::size_t stride = static_cast<std::size_t>(bandWidth) + 1;
    masks.blockedSums.assign(stride * (bandHeight + 1), 0);
    for (int y = 0; y < bandHeight; ++y) {
        int32_t row = 0;
        for (int x = 0; x < bandWidth; ++x) {
            row += grown[static_cast<std::size_t>(y) * bandWidth + x];
            masks.blockedSums[(y + 1) * stride + x + 1] = masks.blockedSums[y * stride + x + 1] + row;
        }
    }
    return masks;
}

void sizeBandFrame(BandFrame& frame, int bandWidth, int bandHeight) {
    frame.colours.assign(static_cast<std::size_t>(bandWidth) * bandHeight * 4, 0);
    for (int level = 0; level < kLumaLevels; ++level) {
        LumaPlane& plane = frame.luma[level];
        // Rounds up, so an odd last column keeps a coarse pixel: 101 becomes 51, then 26.
        // searchShift indexes the blocked mask with this width, so it must equal levelWidth.
        plane.width = (bandWidth + (1 << level) - 1) >> level;
        plane.height = (bandHeight + (1 << level) - 1) >> level;
        plane.values.assign(static_cast<std::size_t>(plane.width) * plane.height, 0);
    }
}

// The target must already be sized for this band's width and height, as nothing here allocates or
// checks.
void loadBand(const FrameView& frame, const PixelRect& band, BandFrame& target) {
    target.number = frame.number;
    LumaPlane& full = target.luma[0];
    for (int y = 0; y < band.height; ++y) {
        const uint8_t* source = extract::framePixel(frame, band.x, band.y + y);
        uint8_t* colours = target.colours.data() + static_cast<std::size_t>(y) * band.width * 4;
        std::copy(source, source + static_cast<std::ptrdiff_t>(band.width) * 4, colours);
        uint8_t* luma = full.values.data() + static_cast<std::size_t>(y) * band.width;
        for (int x = 0; x < band.width; ++x) {
            const uint8_t* p = colours + 4 * x;
            // The weights add up to 256, so white stays 255 and the result fits a byte; 128 rounds
            // to nearest.
            luma[x] = static_cast<uint8_t>((29 * p[0] + 150 * p[1] + 77 * p[2] + 128) >> 8);
        }
    }
    for (int level = 1; level < kLumaLevels; ++level) {
        const LumaPlane& fine = target.luma[level - 1];
        LumaPlane& coarse = target.luma[level];
        for (int y = 0; y < coarse.height; ++y) {
            // On an odd edge the last row or column counts twice, keeping the divisor at four.
            const int y0 = 2 * y, y1 = std::min(fine.height - 1, 2 * y + 1);
            for (int x = 0; x < coarse.width; ++x) {
                const int x0 = 2 * x, x1 = std::min(fine.width - 1, 2 * x + 1);
                coarse.values[static_cast<std::size_t>(y) * coarse.width + x] =
                    static_cast<uint8_t>((fine.at(x0, y0) + fine.at(x1, y0) + fine.at(x0, y1) + fine.at(x1, y1) + 2) >> 2);
            }
        }
    }
}

}  // namespace vanisk::motion_fill
