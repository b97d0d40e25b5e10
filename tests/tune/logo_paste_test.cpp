/*
 * Checks the two steps that put a logo onto cropped frames: pasteLogo blends it in channel by
 * channel, and addCodecNoise then disturbs the pixels where the logo has opacity. Both change the
 * run they are given, so the tests build a fresh run or copy one for each call. The last test
 * checks the mean and spread of the NormalNumbers generator by itself.
 */
#include "tune/logo_paste.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vanisk::tune {
namespace {

// A 2 x 1 logo: pixel 0 untouched, pixel 1 with red α 0.25 of L 200, green
// opaque 10, blue α 0.5 of L 255.
LogoModel twoPixelLogo() {
    LogoModel logo;
    logo.rect = PixelRect{0, 0, 2, 1};
    logo.opacity = {0, 0, 0, 0.25f, 1.0f, 0.5f};
    logo.colour = {0, 0, 0, 200, 10, 255};
    logo.mask = {0, 1};
    return logo;
}

CropRun runOf(std::vector<uint32_t> pixels, int width, int height) {
    CropRun run;
    run.width = width;
    run.height = height;
    // Counted before the move below empties the vector. The pixel count has to be a multiple of
    // the frame size, as the division drops a remainder.
    run.frameCount = static_cast<int>(pixels.size()) / (width * height);
    run.pixels = std::move(pixels);
    return run;
}

TEST(LogoPaste, BlendsPerChannelAndRoundsToTheNearestLevel) {
    // Two frames of two pixels. In the second, black becomes red 0.25·200 = 50, green 10 and blue
    // 127.5 → 128, which is 0x320a80. The top byte, ff or 00, has to come through unchanged.
    CropRun run = runOf({0xff102030, 0xff649664, 0x00000000, 0x00000000}, 2, 1);
    pasteLogo(twoPixelLogo(), run);
    // Red 0.75·100 + 0.25·200 = 125; green 10; blue 0.5·100 + 0.5·255 = 177.5 → 178.
    EXPECT_EQ(run.pixels, (std::vector<uint32_t>{0xff102030, 0xff7d0ab2, 0x00000000, 0x00320a80}));
}

TEST(LogoPaste, CodecNoiseFollowsTheOpacityAndTheSeed) {
    LogoModel logo;
    logo.rect = PixelRect{0, 0, 64, 64};
    logo.opacity.assign(64 * 64 * 3, 0.0f);
    logo.colour.assign(64 * 64 * 3, 0.0f);
    logo.mask.assign(64 * 64, 0);
    // Left half opaque in every channel, right half untouched.
    for (int row = 0; row < 64; ++row) {
        for (int column = 0; column < 32; ++column) {
            for (int c = 0; c < 3; ++c) logo.opacity[(row * 64 + column) * 3 + c] = 1.0f;
        }
    }
    CodecNoise noise;
    noise.sigma[0] = noise.sigma[1] = noise.sigma[2] = 4.0;
    // Four frames of mid-grey. Level 128 is about 32 sigma from either end of the range, so
    // clipping cannot narrow the measured spread.
    const CropRun grey = runOf(std::vector<uint32_t>(64 * 64 * 4, 0x808080), 64, 64);
    CropRun first = grey, second = grey, other = grey;
    addCodecNoise(logo, noise, 11, first);
    addCodecNoise(logo, noise, 11, second);
    addCodecNoise(logo, noise, 12, other);
    EXPECT_EQ(first.pixels, second.pixels);
    EXPECT_NE(first.pixels, other.pixels);
    double squares = 0;
    int samples = 0;
    for (int f = 0; f < first.frameCount; ++f) {
        for (int row = 0; row < 64; ++row) {
            for (int column = 0; column < 64; ++column) {
                const uint32_t pixel = first.frame(f)[row * 64 + column];
                if (column >= 32) {
                    EXPECT_EQ(pixel, 0x808080u);
                    continue;
                }
                for (int c = 0; c < 3; ++c) {
                    // The cast comes before the subtraction because an unsigned difference would
                    // wrap for levels below 128.
                    const double d = static_cast<int>((pixel >> (8 * c)) & 0xff) - 128;
                    squares += d * d;
                    ++samples;
                }
            }
        }
    }
    // Rounding adds 1/12 to the variance.
    EXPECT_NEAR(std::sqrt(squares / samples), std::sqrt(16.0 + 1.0 / 12), 0.1);
}

TEST(LogoPaste, NormalNumbersHaveUnitSpread) {
    NormalNumbers normal(3);
    double sum = 0, squares = 0;
    constexpr int kCount = 200000;
    for (int i = 0; i < kCount; ++i) {
        const double z = normal.next();
        sum += z;
        squares += z * z;
    }
    // The seed is fixed, so the result repeats. With 200000 numbers the mean has a standard error
    // of about 0.0022 and the mean square one of about 0.0032, both well inside 0.01.
    EXPECT_NEAR(sum / kCount, 0.0, 0.01);
    EXPECT_NEAR(squares / kCount, 1.0, 0.01);
}

}  // namespace
}  // namespace vanisk::tune
