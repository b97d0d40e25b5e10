#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

#include "stages/colour_correction.h"
#include "stages/kernels/kernel_tables.h"
#include "tables/correction_table.h"
#include "support/processing_scenario.h"

namespace vanisk::test {
namespace {

struct RatioCase {
    int32_t c, b, w, blackKey, whiteKey, expected;
};

class RatioCorrection : public ::testing::TestWithParam<RatioCase> {};

TEST_P(RatioCorrection, CorrectsOneChannel) {
    const RatioCase& r = GetParam();
    EXPECT_EQ(correctChannelByRatio(r.c, r.b, r.w, r.blackKey, r.whiteKey), r.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, RatioCorrection,
                         ::testing::Values(RatioCase{150, 100, 200, 0, 255, 128},  // a 0.5, s 22.5 truncated to 22
                                           RatioCase{77, 77, 77, 0, 255, 77},      // c = b = w: nothing subtracted
                                           RatioCase{100, 50, 150, 60, 255,
                                                     157},                      // s -57.5 truncates toward zero to -57
                                           RatioCase{10, 200, 250, 0, 255, 0},  // below 0 clamps to 0
                                           RatioCase{250, 10, 20, 100, 255, 255}  // above 255 clamps to 255
                                           ));

TEST(CorrectionTable, EntriesForWhiteLevel230AndBlackKey0) {
    InstancePtr instance = makeInstance();
    instance->whiteLevel = 230;
    instance->blackKey = RgbColour{0, 9, 9};  // only the red component is the black level
    buildCorrectionTable(*instance);
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(instance->correctionLut[i * 256 + 0], i) << i;
        EXPECT_EQ(instance->correctionLut[i * 256 + 230], 0) << i;
    }
    EXPECT_EQ(instance->correctionLut[255 * 256 + 115], 255);  // 510 - 230 = 280, clamped
    EXPECT_EQ(instance->correctionLut[200 * 256 + 115], 170);
}

TEST(CorrectionTable, WhiteLevelEqualToBlackGivesTheBlackLevel) {
    InstancePtr instance = makeInstance();
    instance->whiteLevel = 40;
    instance->blackKey = RgbColour{40, 0, 0};
    buildCorrectionTable(*instance);
    for (int k = 0; k < kCorrectionLutSize; ++k) ASSERT_EQ(instance->correctionLut[k], 40) << k;
}

// A 4 x 3 set: the logo covers (1, 1), where it shows grey 100 over black
// and 200 over white, and (1, 2), where the black bitmap matches the key in
// green only. Key colours: black (0, 0, 0), white (255, 255, 255).
class ColourCorrection : public ::testing::Test {
protected:
    Scenario s{6, 5};

    void startSet(bool withWhite) {
        Picture black(4, 3, 0);
        black.at(1, 1) = grey(100);
        black.at(1, 2) = rgb(50, 0, 60);
        Picture white(4, 3, 0xffffff);
        white.at(1, 1) = grey(200);
        white.at(1, 2) = grey(220);
        std::map<char, Picture> files{{'0', black}, {'2', maskPicture({"....", ".##.", "...."})}};
        if (withWhite) files.emplace('1', white);
        s.writeSet(files, '0');
        s.instance->whiteLevel = 230;
        s.instance->logoX = 1;
        s.instance->logoY = 1;
        s.startOrFail();
        for (int m = 0; m < 3; ++m) {
            for (int j = 0; j < 4; ++j) s.in(m, j) = 0xEE000000u | rgb(10 * m + j, 20, 30);
        }
        s.in(1, 1) = 0xEE000000u | grey(150);
        s.in(1, 2) = rgb(90, 91, 92);
        s.copySourceToDestination();
        correctColours(*s.instance, s.rectangle(), activeKernelTables().correction);
    }

    RgbColour corrected(int m, int j) const { return s.instance->correctedColours[m * 4 + j]; }
};

void expectTriple(const RgbColour& actual, int32_t red, int32_t green, int32_t blue) {
    EXPECT_EQ(actual.red, red);
    EXPECT_EQ(actual.green, green);
    EXPECT_EQ(actual.blue, blue);
}

TEST_F(ColourCorrection, BlackAndWhiteBitmaps) {
    startSet(true);
    ASSERT_EQ(s.instance->correctionMode, 2);
    expectTriple(corrected(1, 1), 128, 128, 128);
    expectTriple(corrected(1, 2), 90, 91, 92);  // one channel on the key: the frame's own values
    // Keep pixels are never blended, so their entries are not written.
    EXPECT_EQ(s.destination.topDown, s.source.topDown);  // the frame is not touched
}

TEST_F(ColourCorrection, BlackBitmapAndWhiteLevel) {
    startSet(false);
    ASSERT_EQ(s.instance->correctionMode, 1);
    // o = 230 / 130: 150 * o - 100 * o = 88.46, truncated.
    expectTriple(corrected(1, 1), 88, 88, 88);
    expectTriple(corrected(1, 2), 90, 91, 92);
}

// The border gradient comes later: the corrected colour of a masked pixel on
// the side line is that of the frame as delivered.
TEST(ColourCorrectionOrder, ReadsTheFrameBeforeTheBorderGradient) {
    Scenario s(6, 6);
    s.writeSet({{'0', Picture(4, 4, 0)}, {'2', maskPicture({"....", ".##.", "....", ".#.."})}}, '0');
    s.instance->logoX = 1;
    s.instance->logoY = 1;
    s.instance->alpha = 128;
    s.instance->side = kSideSouth;
    s.startOrFail();
    s.fillSource({{grey(0), grey(99), grey(99), grey(200)},
                  {grey(5), grey(5), grey(5), grey(5)},
                  {grey(5), 0, 0, grey(5)},
                  {grey(5), grey(5), grey(5), grey(5)}});
    s.run(0);
    EXPECT_EQ(s.out(0, 2), grey(100));  // the ramp 0 .. 200 over 4
    // trunc(99 * 128/255 + (1 - 128/255) * 50): the delivered 99 over the ramp's 50.
    EXPECT_EQ(s.out(0, 1), grey(74));
}


// The sweep gathers the logo pixels of method 2 and corrects them together,
// in a plain and a wide build; every channel must come out as
// correctChannelByRatio gives it alone, and key pixels as the frame's own.
TEST(RatioCorrectionEquivalence, SweepMatchesOneChannelAtATimeOnRandomInput) {
    std::mt19937 random(31337u);
    auto draw = [&random](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    for (int trial = 0; trial < 300; ++trial) {
        const int width = draw(1, 150);
        const int height = draw(1, 5);
        const int stride = (3 * width + 3) / 4 * 4;
        const RgbColour blackKey{draw(0, 255), draw(0, 255), draw(0, 255)};
        const RgbColour whiteKey{draw(0, 255), draw(0, 255), draw(0, 255)};
        std::vector<uint8_t> black(static_cast<std::size_t>(stride) * height);
        std::vector<uint8_t> white(black.size());
        TestFrame frame(width, height);
        for (int m = 0; m < height; ++m) {
            for (int j = 0; j < width; ++j) {
                // Few values, so that c = b = w and key channels turn up.
                auto value = [&draw] { return draw(0, 3) == 0 ? draw(0, 3) * 85 : draw(0, 255); };
                uint8_t* b = &black[static_cast<std::size_t>(m * stride + 3 * j)];
                uint8_t* w = &white[static_cast<std::size_t>(m * stride + 3 * j)];
                for (int channel = 0; channel < 3; ++channel) {
                    b[channel] = static_cast<uint8_t>(value());
                    w[channel] = static_cast<uint8_t>(value());
                }
                frame.stored(m, j) = rgb(value(), value(), value()) | 0xAB000000u;
            }
        }

        InstancePtr instance = makeInstance();
        instance->maskWidth = width;
        instance->maskHeight = height;
        instance->maskStride = stride;
        instance->correctionMode = 2;
        instance->blackKey = blackKey;
        instance->whiteKey = whiteKey;
        instance->blackBitmap.pixels = black.data();
        instance->whiteBitmap.pixels = white.data();
        // Owned by the instance, which releases it; the bitmaps' pixels are not.
        instance->correctedColours =
            static_cast<RgbColour*>(std::calloc(static_cast<std::size_t>(width) * height, sizeof(RgbColour)));
        const RgbColour* corrected = instance->correctedColours;
        for (const KernelWidth kernel : {KernelWidth::Plain, widestKernels()}) {
            correctColours(*instance, logoRectangleIn(*instance, frame.record), kernelTables(kernel).correction);
            for (int m = 0; m < height; ++m) {
                for (int j = 0; j < width; ++j) {
                    const uint8_t* b = &black[static_cast<std::size_t>(m * stride + 3 * j)];
                    const uint8_t* w = &white[static_cast<std::size_t>(m * stride + 3 * j)];
                    const uint32_t f = frame.stored(m, j);
                    const int fr = static_cast<int>(f >> 16 & 0xff), fg = static_cast<int>(f >> 8 & 0xff),
                              fb = static_cast<int>(f & 0xff);
                    const bool key = b[2] == blackKey.red || b[1] == blackKey.green || b[0] == blackKey.blue;
                    const RgbColour expected =
                        key ? RgbColour{fr, fg, fb}
                            : RgbColour{correctChannelByRatio(fr, b[2], w[2], blackKey.red, whiteKey.red),
                                            correctChannelByRatio(fg, b[1], w[1], blackKey.green, whiteKey.green),
                                            correctChannelByRatio(fb, b[0], w[0], blackKey.blue, whiteKey.blue)};
                    const RgbColour& got = corrected[static_cast<std::size_t>(m * width + j)];
                    ASSERT_TRUE(got.red == expected.red && got.green == expected.green && got.blue == expected.blue)
                        << "trial " << trial << " at " << m << "," << j;
                }
            }
        }
    }
}

// The start-up tables against the correction computed for the whole
// rectangle, in the plain and the wide build, for both modes: every masked
// pixel the same, on random sets, keys and keep masks. The largest sets need
// more tables than a start builds and run the computed correction instead.
TEST(MaskedPixelCorrection, TablesMatchTheComputedCorrectionOnRandomInput) {
    std::mt19937 random(2718u);
    auto draw = [&random](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    int withTables = 0;
    int withoutTables = 0;
    for (int trial = 0; trial < 200; ++trial) {
        const bool large = trial % 10 == 9;
        const int width = large ? 120 : draw(1, 40);
        const int height = large ? 40 : draw(1, 6);
        const int stride = (3 * width + 3) / 4 * 4;
        const int32_t mode = draw(1, 2);
        std::vector<uint8_t> black(static_cast<std::size_t>(stride) * height);
        std::vector<uint8_t> white(black.size());
        // Few values in most trials, so that tables are shared, c = b = w
        // and key channels turn up; any value in the large ones.
        auto value = [&] { return large ? draw(0, 255) : (draw(0, 3) == 0 ? draw(0, 3) * 85 : draw(0, 7) * 36); };
        for (std::size_t k = 0; k < black.size(); ++k) {
            black[k] = static_cast<uint8_t>(value());
            white[k] = static_cast<uint8_t>(value());
        }
        TestFrame frame(width, height);
        for (uint32_t& pixel : frame.topDown) pixel = static_cast<uint32_t>(random());

        InstancePtr instance = makeInstance();
        instance->maskWidth = width;
        instance->maskHeight = height;
        instance->maskStride = stride;
        instance->correctionMode = mode;
        instance->whiteLevel = draw(0, 255);
        instance->blackKey = RgbColour{value(), value(), value()};
        instance->whiteKey = RgbColour{value(), value(), value()};
        instance->blackBitmap.pixels = black.data();
        instance->whiteBitmap.pixels = mode == 2 ? white.data() : nullptr;
        const std::size_t count = static_cast<std::size_t>(width) * height;
        instance->keepMask = static_cast<int32_t*>(std::calloc(count, sizeof(int32_t)));
        for (std::size_t k = 0; k < count; ++k) instance->keepMask[k] = draw(0, 2) == 0 ? 1 : 0;
        instance->correctedColours = static_cast<RgbColour*>(std::calloc(count, sizeof(RgbColour)));
        if (mode == 1) buildCorrectionTable(*instance);
        buildMaskedPixelCorrection(*instance);
        const LogoRectangle rectangle = logoRectangleIn(*instance, frame.record);
        (instance->correctionTables != nullptr ? withTables : withoutTables) += 1;

        correctColours(*instance, rectangle, activeKernelTables().correction);
        const std::vector<RgbColour> inUse(instance->correctedColours, instance->correctedColours + count);
        for (const KernelWidth kernel : {KernelWidth::Plain, widestKernels()}) {
            correctWholeRectangle(*instance, rectangle, kernelTables(kernel).correction);
            for (std::size_t k = 0; k < count; ++k) {
                if (instance->keepMask[k] != 0) continue;
                const RgbColour& got = inUse[k];
                const RgbColour& expected = instance->correctedColours[k];
                ASSERT_TRUE(got.red == expected.red && got.green == expected.green && got.blue == expected.blue)
                    << "trial " << trial << " mode " << mode << " pixel " << k
                    << (kernel == KernelWidth::Plain ? " plain" : " wide");
            }
        }
    }
    EXPECT_GT(withTables, 150);
    EXPECT_GT(withoutTables, 0);
}

}  // namespace
}  // namespace vanisk::test
