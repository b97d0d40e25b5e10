// The fit's read area holds every pixel the second pass reads: the ring, and
// the 2x2 blocks on both sides of each logo edge that score a frame, which
// reach past the ring when the margin is small. A crop of exactly that area,
// in a buffer of its own size, scores and fits as the whole frame does.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "extract/logo_fit.h"

namespace vanisk::extract {
namespace {

// A 32x32 frame: a bright 6x6 square at (10, 10) on a picture that changes by frame.
std::vector<uint8_t> frameBytes(int number) {
    std::vector<uint8_t> bytes(32 * 32 * 4);
    for (int row = 0; row < 32; ++row)
        for (int column = 0; column < 32; ++column) {
            const bool square = column >= 10 && column < 16 && row >= 10 && row < 16;
            for (int ch = 0; ch < 3; ++ch)
                bytes[(row * 32 + column) * 4 + ch] =
                    static_cast<uint8_t>(square ? 230 : 40 + number * 7 + column + row + ch * 5);
        }
    return bytes;
}

FrameView wholeView(const std::vector<uint8_t>& bytes, int number) {
    return FrameView{bytes.data(), 32, 32, 32 * 4, number, 0, 0};
}

std::vector<uint8_t> cropOf(const std::vector<uint8_t>& bytes, const PixelRect& area) {
    std::vector<uint8_t> crop(static_cast<size_t>(area.width) * area.height * 4);
    for (int row = 0; row < area.height; ++row)
        std::copy_n(&bytes[((area.y + row) * 32 + area.x) * 4], area.width * 4, &crop[row * area.width * 4]);
    return crop;
}

TEST(LogoFitReadArea, HoldsTheBlocksEachEdgeIsScoredOn) {
    // The square's left and top edges, on the half-resolution grid: cell 5 is frame pixels 10 and 11.
    const std::vector<LogoEdge> edges = {LogoEdge{5, 6, 1, 0, 1}, LogoEdge{6, 5, 1, 1, 1}, LogoEdge{7, 7, 1, 0, 1}};
    FitSettings settings;
    settings.margin = 0;
    settings.ringWidth = 1;
    LogoFit fit = beginLogoFit(32, 32, PixelRect{10, 10, 6, 6}, edges, settings);
    const PixelRect& ring = fit.ringArea;
    EXPECT_EQ((std::vector<int>{ring.x, ring.y, ring.width, ring.height}), (std::vector<int>{9, 9, 8, 8}));
    // Blocks (4, 6) .. (6, 6) and (6, 4) .. (6, 6) reach back to frame pixel 8 across and down,
    // (6, 7) .. (8, 7) on to column 17, one past the ring.
    const PixelRect& read = fit.readArea;
    EXPECT_EQ((std::vector<int>{read.x, read.y, read.width, read.height}), (std::vector<int>{8, 8, 10, 9}));

    LogoFit onCrops = fit;
    for (int number = 0; number < 4; ++number) {
        const std::vector<uint8_t> bytes = frameBytes(number);
        const std::vector<uint8_t> crop = cropOf(bytes, read);
        const FrameView cropView{crop.data(), read.width, read.height, read.width * 4, number, read.x, read.y};
        EXPECT_EQ(presenceScore(fit, cropView), presenceScore(fit, wholeView(bytes, number))) << number;
        addFitFrame(fit, wholeView(bytes, number));
        addFitFrame(onCrops, cropView);
    }
    EXPECT_EQ(onCrops.showing, fit.showing);
    EXPECT_EQ(onCrops.sum, fit.sum);
    EXPECT_EQ(onCrops.ringSum, fit.ringSum);
    EXPECT_EQ(onCrops.showing.size(), 4u);
}

}  // namespace
}  // namespace vanisk::extract
