// The demo's logo and pictures: the mask covers the emblem with room to
// spare, the blend is the one written down, the PNG is well formed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "demo/demo_logo.h"
#include "demo/demo_pictures.h"
#include "images/png_writer.h"
#include "plugin/linked_core.h"

namespace vanisk::cli {
namespace {

TEST(DemoLogo, MaskCoversTheEmblemAndKeepsABorder) {
    const DemoLogo logo = makeDemoLogo(0.55, 0xffdc78);
    ASSERT_EQ(logo.width, 100);
    ASSERT_EQ(logo.height, 64);
    int masked = 0;
    for (int32_t row = 0; row < logo.height; ++row) {
        for (int32_t column = 0; column < logo.width; ++column) {
            const std::size_t at = static_cast<std::size_t>(row) * 100 + column;
            if (logo.opacity[at] > 0) {
                EXPECT_TRUE(logo.mask[at]) << column << "," << row;
            }
            EXPECT_LE(logo.opacity[at], 0.55);
            const bool border = row < 2 || column < 2 || row >= logo.height - 2 || column >= logo.width - 2;
            if (border) {
                EXPECT_FALSE(logo.mask[at]) << column << "," << row;
            }
            masked += logo.mask[at] ? 1 : 0;
        }
    }
    EXPECT_GT(masked, 500);
}

TEST(DemoLogo, BurnsInWithTheKnownOpacity) {
    const DemoLogo logo = makeDemoLogo(0.5, 0xff0000);
    // The disc's centre is solid: out = (1 - 0.5) * frame + 0.5 * colour.
    std::vector<uint32_t> frame(200 * 100, 0x204060);
    burnInLogo(logo, frame.data(), 200, 10, 20);
    EXPECT_EQ(frame[static_cast<std::size_t>(20 + 32) * 200 + 10 + 50], 0x902030u);
    EXPECT_EQ(frame[0], 0x204060u);
    // The bitmaps a user captures: over black, over white, the same blend.
    EXPECT_EQ(logoOverBlack(logo)[32 * 100 + 50], 0x800000u);
    EXPECT_EQ(logoOverWhite(logo)[32 * 100 + 50], 0xff8080u);
    EXPECT_EQ(logoOverBlack(logo)[0], 0u);
    EXPECT_EQ(logoOverWhite(logo)[0], 0xffffffu);
    EXPECT_EQ(maxChannel(logoOverBlack(logo)), 128);
}

TEST(DemoLogo, ProposedAlphaFollowsTheDialog) {
    EXPECT_EQ(builtInProposedAlpha(40), 255);
    EXPECT_EQ(builtInProposedAlpha(120), 215);
    EXPECT_EQ(builtInProposedAlpha(200), 150);
}

TEST(DemoLogo, PsnrOfTheRectangle) {
    std::vector<uint32_t> frame(4 * 2, 0x000000);
    const std::vector<uint32_t> clean(2 * 2, 0x000000);
    SquaredError error;
    error.addRectangle(frame.data(), 4, 1, 0, 2, 2, clean.data());
    EXPECT_TRUE(std::isinf(error.psnr()));
    frame[1] = 0x0a0000;  // one channel of one pixel off by 10: MSE 100 / 12
    SquaredError off;
    off.addRectangle(frame.data(), 4, 1, 0, 2, 2, clean.data());
    EXPECT_NEAR(off.psnr(), 10 * std::log10(255.0 * 255.0 * 12 / 100), 1e-9);
}

TEST(DemoPictures, SideBySideWithGaps) {
    const RgbPicture left{1, 2, {1, 2}};
    const RgbPicture right = enlargePicture(RgbPicture{1, 1, {7}}, 2);
    const RgbPicture both = sideBySide({left, right}, 1);
    EXPECT_EQ(both.width, 4);
    EXPECT_EQ(both.height, 2);
    EXPECT_EQ(both.pixels, (std::vector<uint32_t>{1, 0xffffff, 7, 7, 2, 0xffffff, 7, 7}));
    EXPECT_EQ(cropPicture(both, 1, 1, 2, 1).pixels, (std::vector<uint32_t>{0xffffff, 7}));
}

TEST(PngWriter, ChunksAndStoredData) {
    const std::vector<uint8_t> bytes = pngBytes(2, 1, {0x112233, 0x445566});
    const std::vector<uint8_t> signature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    ASSERT_GT(bytes.size(), 8u);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 8), signature);
    // IEND with its fixed CRC closes the file.
    const std::vector<uint8_t> end{0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xae, 0x42, 0x60, 0x82};
    EXPECT_EQ(std::vector<uint8_t>(bytes.end() - 12, bytes.end()), end);
    // The one row, unfiltered, stored as it is: 0, then R G B R G B.
    const std::vector<uint8_t> row{0, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66};
    EXPECT_NE(std::search(bytes.begin(), bytes.end(), row.begin(), row.end()), bytes.end());
}

}  // namespace
}  // namespace vanisk::cli
