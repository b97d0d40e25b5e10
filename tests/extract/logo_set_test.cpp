// The bitmap set built from a fit, byte for byte on small made-up fits: the
// rectangle and its keep border, the mask, the key colours and the pixels
// moved off the key.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "extract/logo_set.h"

namespace vanisk::extract {
namespace {

// A fit over `area` in which nothing is logo: every slope 1, every offset 0.
LogoEstimate emptyFit(const PixelRect& area) {
    LogoEstimate estimate;
    estimate.area = area;
    const size_t pixels = static_cast<size_t>(area.width) * area.height;
    estimate.slope.assign(pixels * 3, 1.0f);
    estimate.offset.assign(pixels * 3, 0.0f);
    estimate.unexplained.assign(pixels, 0);
    estimate.changing.assign(pixels, 0);
    return estimate;
}

// Pixel (column, row) of the area becomes c = slope * x + offset (B, G, R).
void setLine(LogoEstimate& estimate, int column, int row, float slope, float blue, float green, float red) {
    const size_t p = static_cast<size_t>(row) * estimate.area.width + column;
    const float offsets[3] = {blue, green, red};
    for (int ch = 0; ch < 3; ++ch) {
        estimate.slope[p * 3 + ch] = slope;
        estimate.offset[p * 3 + ch] = offsets[ch];
    }
}

// A picture of one colour with the pixels of [left, right] x [top, bottom] in another.
BgrPicture picture(int width, int height, BgrColour outside, BgrColour inside, int left, int top, int right,
                   int bottom) {
    BgrPicture out;
    out.width = width;
    out.height = height;
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column) {
            const bool in = column >= left && column <= right && row >= top && row <= bottom;
            const BgrColour c = in ? inside : outside;
            out.bytes.insert(out.bytes.end(), {c.blue, c.green, c.red});
        }
    return out;
}

constexpr BgrColour kWhite{255, 255, 255};
constexpr BgrColour kBlack{0, 0, 0};

TEST(LogoSet, TranslucentSquareGivesExactBitmapsAndKeysOffItsColours) {
    LogoEstimate estimate = emptyFit(PixelRect{100, 50, 12, 10});
    // Opacity 0.5 over a colour of B 200, G 0, R 100: over black alpha * L.
    for (int row = 4; row <= 5; ++row)
        for (int column = 5; column <= 6; ++column) setLine(estimate, column, row, 0.5f, 100, 0, 50);
    const LogoSet set = buildLogoSet(estimate);

    EXPECT_EQ(set.mode, SetMode::Full);
    // The mask (the square grown by one) with three pixels of border all round.
    EXPECT_EQ(set.rectangle.x, 101);
    EXPECT_EQ(set.rectangle.y, 50);
    EXPECT_EQ(set.rectangle.width, 10);
    EXPECT_EQ(set.rectangle.height, 10);
    // Green 0 over a key of 0 (and of 1, which 0.5 rounds to) would leave the
    // square uncorrected: the green key is 2, the others stay 0.
    EXPECT_EQ(set.blackKey, (BgrColour{0, 2, 0}));
    EXPECT_EQ(set.whiteKey, kWhite);
    const BgrPicture overBlack = picture(10, 10, BgrColour{0, 2, 0}, BgrColour{100, 1, 50}, 4, 4, 5, 5);
    const BgrPicture overWhite = picture(10, 10, kWhite, BgrColour{228, 128, 178}, 4, 4, 5, 5);
    const BgrPicture mask = picture(10, 10, kBlack, kWhite, 3, 3, 6, 6);
    EXPECT_EQ(set.overBlack.bytes, overBlack.bytes);
    EXPECT_EQ(set.overWhite.bytes, overWhite.bytes);
    EXPECT_EQ(set.mask.bytes, mask.bytes);
    EXPECT_EQ(keyColourOf(set.overBlack), set.blackKey);
    EXPECT_EQ(keyColourOf(set.overWhite), set.whiteKey);
    EXPECT_EQ(keyColourOf(set.mask), kBlack);
    EXPECT_EQ(set.logoPixels, 4);
    EXPECT_EQ(set.maskedPixels, 16);
    EXPECT_EQ(set.unexplainedPixels, 0);
    EXPECT_EQ(set.uncorrectedPixels, 0);
    EXPECT_EQ(set.adjustedPixels, 0);
    EXPECT_DOUBLE_EQ(set.opacityMin, 0.5);
    EXPECT_DOUBLE_EQ(set.opacityMax, 0.5);
    EXPECT_DOUBLE_EQ(set.opacityMean, 0.5);
    EXPECT_FLOAT_EQ(set.opacity[4 * 10 + 4], 0.5f);
    EXPECT_FLOAT_EQ(set.opacity[3 * 10 + 3], 0.0f);
}

TEST(LogoSet, ChannelThatMeetsAFixedKeyIsMovedOneLevelOff) {
    LogoEstimate estimate = emptyFit(PixelRect{0, 0, 12, 10});
    for (int row = 4; row <= 5; ++row)
        for (int column = 5; column <= 6; ++column) setLine(estimate, column, row, 0.5f, 100, 0, 50);
    SetSettings settings;
    settings.darkestKey = 0;
    settings.lightestKey = 0;
    const LogoSet set = buildLogoSet(estimate, settings);
    EXPECT_EQ(set.blackKey, kBlack);
    EXPECT_EQ(set.overBlack.bytes, picture(10, 10, kBlack, BgrColour{100, 1, 50}, 4, 4, 5, 5).bytes);
    EXPECT_EQ(set.adjustedPixels, 4);
    EXPECT_EQ(set.uncorrectedPixels, 0);
}

TEST(LogoSet, LogoAtTheEdgeOfTheFittedAreaKeepsTwoUnmaskedColumns) {
    LogoEstimate estimate = emptyFit(PixelRect{0, 0, 8, 8});
    for (int row = 3; row <= 4; ++row)
        for (int column = 0; column <= 1; ++column) setLine(estimate, column, row, 0.0f, 10, 200, 30);
    const LogoSet set = buildLogoSet(estimate);
    // The rectangle cannot grow past the area: the logo's own columns become
    // the keep border, and only the grown mask's third column stays masked.
    EXPECT_EQ(set.rectangle.x, 0);
    EXPECT_EQ(set.rectangle.width, 6);
    EXPECT_EQ(set.rectangle.height, 8);
    EXPECT_EQ(set.mask.bytes, picture(6, 8, kBlack, kWhite, 2, 2, 2, 5).bytes);
    EXPECT_EQ(set.logoPixels, 0);
    EXPECT_EQ(keyColourOf(set.overBlack), set.blackKey);
}

TEST(LogoSet, MaskGrowsAroundClearOpacityNotAroundTheFaintRingOfACodecBlurredEdge) {
    // A 2x2 square of opacity 0.8 with, on its right, a column of the faint
    // opacity a codec's blur leaves beside a hard edge: the mask takes the
    // faint column as measured, and grows a pixel only around the square.
    // A column as faint but of clear opacity, 0.3, is grown around.
    struct Case {
        float right;
        int maskRight;  // last masked column of the area
    };
    for (const Case& c : {Case{0.1f, 8}, Case{0.3f, 9}}) {
        LogoEstimate estimate = emptyFit(PixelRect{0, 0, 16, 12});
        for (int row = 5; row <= 6; ++row) {
            for (int column = 6; column <= 7; ++column) setLine(estimate, column, row, 0.2f, 160, 160, 160);
            setLine(estimate, 8, row, 1.0f - c.right, 200 * c.right, 200 * c.right, 200 * c.right);
        }
        const LogoSet set = buildLogoSet(estimate);
        // The square grown by one, columns 5 on and rows 4 to 7; three pixels of border.
        EXPECT_EQ(set.rectangle, (PixelRect{2, 1, c.maskRight + 2, 10})) << c.right;
        const BgrPicture mask =
            picture(set.rectangle.width, set.rectangle.height, kBlack, kWhite, 3, 3, c.maskRight - 2, 6);
        EXPECT_EQ(set.mask.bytes, mask.bytes) << c.right;
    }
}

TEST(LogoSet, UnexplainedPixelsAreMaskedButSpecksAreNot) {
    LogoEstimate estimate = emptyFit(PixelRect{0, 0, 16, 12});
    for (int row = 4; row <= 5; ++row)
        for (int column = 4; column <= 5; ++column) estimate.unexplained[static_cast<size_t>(row) * 16 + column] = 1;
    estimate.unexplained[10 * 16 + 14] = 1;  // alone: noise of the fit
    const LogoSet set = buildLogoSet(estimate);
    EXPECT_EQ(set.rectangle.x, 0);
    EXPECT_EQ(set.rectangle.y, 0);
    EXPECT_EQ(set.rectangle.width, 10);
    EXPECT_EQ(set.rectangle.height, 10);
    EXPECT_EQ(set.mask.bytes, picture(10, 10, kBlack, kWhite, 3, 3, 6, 6).bytes);
    EXPECT_EQ(set.unexplainedPixels, 4);
    EXPECT_EQ(set.logoPixels, 0);
    // Nothing of the logo to correct: both pictures hold only their keys.
    EXPECT_EQ(set.overBlack.bytes, picture(10, 10, set.blackKey, set.blackKey, 0, 0, 0, 0).bytes);
}

TEST(LogoSet, StillPictureGivesTheMaskAlone) {
    LogoEstimate estimate = emptyFit(PixelRect{0, 0, 12, 10});
    estimate.method = FitMethod::Still;
    estimate.stillLogo.assign(120, 0);
    for (int row = 4; row <= 5; ++row)
        for (int column = 5; column <= 6; ++column) estimate.stillLogo[static_cast<size_t>(row) * 12 + column] = 1;
    const LogoSet set = buildLogoSet(estimate);
    EXPECT_EQ(set.mode, SetMode::MaskOnly);
    EXPECT_TRUE(set.overBlack.bytes.empty());
    EXPECT_TRUE(set.overWhite.bytes.empty());
    EXPECT_EQ(set.mask.bytes, picture(10, 10, kBlack, kWhite, 3, 3, 6, 6).bytes);
    EXPECT_EQ(set.logoPixels, 4);
    EXPECT_DOUBLE_EQ(set.opacityMean, 0.0);
}

// The filter's correction from the black and the white bitmap, for one
// channel: c' = c - trunc(s), with a = (c - b) / (|c - b| + |c - w|) and
// s = (b - kb)(1 - a) + (w - kw) a; a pixel whose black value equals the
// key in any channel is left as it is.
int correctedChannel(int c, int b, int w, int kb, int kw) {
    const int span = std::abs(c - b) + std::abs(c - w);
    if (span == 0) return c;
    const double a = static_cast<double>(c - b) / span;
    const double s = (b - kb) * (1 - a) + (w - kw) * a;
    return std::clamp(c - static_cast<int>(std::trunc(s)), 0, 255);
}

TEST(LogoSet, FilterCorrectionWithTheSetGivesThePictureBack) {
    // Opacity 0.6 of pure red, as a saturated logo shows over black: green
    // and blue 0, which a key of 0 would leave uncorrected.
    constexpr double kAlpha = 0.6;
    const double colour[3] = {0, 0, 255};
    LogoEstimate estimate = emptyFit(PixelRect{0, 0, 12, 10});
    for (int row = 4; row <= 5; ++row)
        for (int column = 5; column <= 6; ++column)
            setLine(estimate, column, row, static_cast<float>(1 - kAlpha), static_cast<float>(kAlpha * colour[0]),
                    static_cast<float>(kAlpha * colour[1]), static_cast<float>(kAlpha * colour[2]));
    const LogoSet set = buildLogoSet(estimate);
    ASSERT_EQ(set.uncorrectedPixels, 0);
    const uint8_t* black = set.overBlack.pixel(4, 4);
    const uint8_t* white = set.overWhite.pixel(4, 4);
    const uint8_t keys[3] = {set.blackKey.blue, set.blackKey.green, set.blackKey.red};
    bool anyEqual = false;
    for (int ch = 0; ch < 3; ++ch) anyEqual = anyEqual || black[ch] == keys[ch];
    ASSERT_FALSE(anyEqual);
    for (int ch = 0; ch < 3; ++ch) {
        int worst = 0;
        for (int x = keys[ch]; x <= 255; ++x) {
            const int c = static_cast<int>(std::lround((1 - kAlpha) * x + kAlpha * colour[ch]));
            worst = std::max(worst, std::abs(correctedChannel(c, black[ch], white[ch], keys[ch], 255) - x));
        }
        // Rounding of the frame and of the two bitmaps, each amplified by 1 / (1 - alpha).
        EXPECT_LE(worst, 3) << "channel " << ch;
    }
}

}  // namespace
}  // namespace vanisk::extract
