#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "stages/colour_correction.h"
#include "stages/kernels/kernel_tables.h"
#include "stages/final_blend.h"
#include "support/processing_scenario.h"
#include "support/test_support.h"

namespace vanisk::test {
namespace {

constexpr uint32_t kTop = 0xAB000000u;

struct BlendCase {
    const char* name;
    int32_t correctionMode;
    double blendFactor;
    uint32_t expected;  // the masked centre afterwards
};

class FinalBlend : public ::testing::TestWithParam<BlendCase> {};

// A 3 x 3 rectangle with its centre masked: current colour (100, 20, 255),
// source and corrected colour both (201, 10, 0).
TEST_P(FinalBlend, MixesMaskedPixelsWithTheReference) {
    const BlendCase& c = GetParam();
    Scenario s(3, 3);
    s.useMask({"...", ".#.", "..."});
    s.startOrFail();
    s.instance->correctionMode = c.correctionMode;
    s.instance->correctedColours[4] = RgbColour{201, 10, 0};
    for (uint32_t& pixel : s.source.topDown) pixel = kTop | rgb(201, 10, 0);
    for (uint32_t& pixel : s.destination.topDown) pixel = kTop | rgb(100, 20, 255);
    const LogoRectangle destination = s.rectangle();
    const LogoRectangle source = logoRectangleIn(*s.instance, s.source.record);
    applyFinalBlend(*s.instance, destination, source, c.blendFactor);
    EXPECT_EQ(s.out(1, 1), c.expected);
    for (int m = 0; m < 3; ++m) {
        for (int j = 0; j < 3; ++j) {
            if (m == 1 && j == 1) continue;
            EXPECT_EQ(s.out(m, j), kTop | rgb(100, 20, 255)) << "keep pixel blended";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FinalBlend,
    ::testing::Values(
        // trunc(201 * 0.5 + 0.5 * 100) = 150; green 15; blue 127.5 -> 127
        BlendCase{"SourceHalf", 0, 0.5, rgb(150, 15, 127)}, BlendCase{"SourceZero", 0, 0.0, kTop | rgb(100, 20, 255)},
        BlendCase{"SourceOne", 0, 1.0, kTop | rgb(100, 20, 255)},
        BlendCase{"SourceAboveOne", 0, 1.5, kTop | rgb(100, 20, 255)},
        BlendCase{"TableHalf", 1, 0.5, rgb(150, 15, 127)}, BlendCase{"TableOne", 1, 1.0, rgb(201, 10, 0)},
        BlendCase{"TableZero", 1, 0.0, kTop | rgb(100, 20, 255)}, BlendCase{"RatioOne", 2, 1.0, rgb(201, 10, 0)},
        BlendCase{"RatioAboveOne", 2, 1.5, kTop | rgb(100, 20, 255)},
        BlendCase{"RatioNegative", 2, -0.5, kTop | rgb(100, 20, 255)}),
    [](const ::testing::TestParamInfo<BlendCase>& caseInfo) { return std::string(caseInfo.param.name); });

// The whole frame path for each correction mode and strength: a 3 x 3 logo
// whose centre shows grey 150, 100 over black and 200 over white, in grey 60
// surroundings that the passes fill in.
struct StrengthCase {
    const char* name;
    int correctionMode;
    int32_t alpha;
    uint32_t expected;
};

class StrengthAndCorrection : public ::testing::TestWithParam<StrengthCase> {};

TEST_P(StrengthAndCorrection, GivesTheCentre) {
    const StrengthCase& c = GetParam();
    Scenario s(5, 5);
    Picture black(3, 3, 0);
    black.at(1, 1) = grey(100);
    Picture white(3, 3, 0xffffff);
    white.at(1, 1) = grey(200);
    const Picture mask = maskPicture({"...", ".#.", "..."});
    if (c.correctionMode == 0) s.writeSet({{'2', mask}}, '2');
    if (c.correctionMode == 1) s.writeSet({{'0', black}, {'2', mask}}, '0');
    if (c.correctionMode == 2) s.writeSet({{'0', black}, {'1', white}, {'2', mask}}, '0');
    s.instance->logoX = 1;
    s.instance->logoY = 1;
    s.instance->alpha = c.alpha;
    s.instance->whiteLevel = 230;
    s.instance->t1 = 10;
    s.startOrFail();
    ASSERT_EQ(s.instance->correctionMode, c.correctionMode);
    for (uint32_t& pixel : s.source.topDown) pixel = grey(60);
    s.in(1, 1) = grey(150);
    s.run(0);
    EXPECT_EQ(s.out(1, 1), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, StrengthAndCorrection,
                         ::testing::Values(
                             // alpha 0: the fill alone
                             StrengthCase{"NoCorrectionAlpha0", 0, 0, grey(60)},
                             StrengthCase{"TableAlpha0", 1, 0, grey(60)}, StrengthCase{"RatioAlpha0", 2, 0, grey(60)},
                             // alpha 128: trunc(reference * 128/255 + (1 - 128/255) * 60)
                             StrengthCase{"NoCorrectionAlpha128", 0, 128, grey(105)},  // reference: the source 150
                             StrengthCase{"TableAlpha128", 1, 128, grey(74)},          // reference: table entry 88
                             StrengthCase{"RatioAlpha128", 2, 128, grey(94)},          // reference: ratio 128
                             // alpha 255: the source as copied, or the corrected colour
                             StrengthCase{"NoCorrectionAlpha255", 0, 255, grey(150)},
                             StrengthCase{"TableAlpha255", 1, 255, grey(88)},
                             StrengthCase{"RatioAlpha255", 2, 255, grey(128)}),
                         [](const ::testing::TestParamInfo<StrengthCase>& caseInfo) {
                             return std::string(caseInfo.param.name);
                         });

// The blend by table against each mix computed, on random frames, masks and
// corrected colours, with the factor changing from frame to frame as fades
// make it (and back to a factor the table held before): the same bytes.
TEST(FinalBlendEquivalence, TableMatchesTheComputedMixOnRandomInput) {
    std::mt19937 random(1618u);
    auto draw = [&random](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    Scenario s(24, 9);
    s.useMask({"........................", ".####..######....###....", "..##########.###.###.#..",
               "..##################....", ".......######.....####..", "........................"});
    s.startOrFail();
    const LogoRectangle destination = s.rectangle();
    const LogoRectangle source = logoRectangleIn(*s.instance, s.source.record);
    const std::size_t count = static_cast<std::size_t>(s.instance->maskWidth) * s.instance->maskHeight;
    const double factors[] = {200 / 255.0, 0.0, 200 / 255.0, 1 / 255.0, 254 / 255.0, 1.0, 0.5, 200 / 255.0};
    for (int trial = 0; trial < 400; ++trial) {
        const double factor = factors[static_cast<std::size_t>(trial) % 8];
        s.instance->correctionMode = draw(0, 2);
        for (std::size_t k = 0; k < count; ++k) {
            s.instance->correctedColours[k] = RgbColour{draw(0, 255), draw(0, 255), draw(0, 255)};
        }
        for (uint32_t& pixel : s.source.topDown) pixel = static_cast<uint32_t>(random());
        for (uint32_t& pixel : s.destination.topDown) pixel = static_cast<uint32_t>(random());
        const std::vector<uint32_t> before = s.destination.topDown;
        applyFinalBlendComputed(*s.instance, destination, source, factor);
        const std::vector<uint32_t> expected = s.destination.topDown;
        s.destination.topDown = before;
        applyFinalBlend(*s.instance, destination, source, factor);
        ASSERT_EQ(s.destination.topDown, expected) << "trial " << trial << " factor " << factor;
    }
}

// The blend that looks the correction up against the correction followed by
// the blend, on random sets (both correction modes, started through the
// real start so that the tables are the ones a run uses), frames and
// factors: the same bytes, and the same answer to whether it may be used.
TEST(CorrectingBlendEquivalence, MatchesCorrectionThenBlendOnRandomInput) {
    std::mt19937 random(4669u);
    auto draw = [&random](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    const double factors[] = {200 / 255.0, 1.0, 1 / 255.0, 0.0, 254 / 255.0, 0.5, 1.5};
    for (int trial = 0; trial < 60; ++trial) {
        const int width = draw(3, 40);
        const int height = draw(3, 8);
        Scenario s(width + 4, height + 3);
        // Few values, so that tables are shared and key channels turn up.
        auto value = [&draw] { return draw(0, 3) == 0 ? draw(0, 3) * 85 : draw(0, 7) * 36; };
        Picture black(width, height, 0);
        Picture white(width, height, 0xffffff);
        std::vector<std::string> maskRows(static_cast<std::size_t>(height), std::string(static_cast<std::size_t>(width), '.'));
        for (int m = 0; m < height; ++m) {
            for (int j = 0; j < width; ++j) {
                if (m == 0 && j == 0) continue;  // the keys stay black and white
                black.at(m, j) = rgb(value(), value(), value());
                white.at(m, j) = rgb(value(), value(), value());
                // Masked pixels inside a border of keep pixels, so that all
                // are enclosed.
                const bool inside = m > 0 && m < height - 1 && j > 0 && j < width - 1;
                if (inside && draw(0, 2) != 0) maskRows[static_cast<std::size_t>(m)][static_cast<std::size_t>(j)] = '#';
            }
        }
        std::map<char, Picture> files{{'0', black}, {'2', maskPicture(maskRows)}};
        const bool ratio = draw(0, 1) == 0;
        if (ratio) files.emplace('1', white);
        s.writeSet(files, '0');
        s.instance->whiteLevel = draw(0, 255);
        s.instance->logoX = draw(0, 4);
        s.instance->logoY = draw(0, 3);
        s.startOrFail();
        ASSERT_EQ(s.instance->correctionMode, ratio ? 2 : 1);
        ASSERT_NE(s.instance->correctionTables, nullptr);
        const LogoRectangle destination = s.rectangle();
        const LogoRectangle source = logoRectangleIn(*s.instance, s.source.record);
        ASSERT_TRUE(blendLooksUpCorrection(*s.instance, destination, source));
        ASSERT_FALSE(blendLooksUpCorrection(*s.instance, destination, destination));
        for (const double factor : factors) {
            for (uint32_t& pixel : s.source.topDown) pixel = static_cast<uint32_t>(random());
            // The destination as the stages before the blend leave it: the
            // copy, with the masked pixels rebuilt.
            s.copySourceToDestination();
            correctColours(*s.instance, destination, activeKernelTables().correction);
            for (uint32_t& pixel : s.destination.topDown) {
                if (draw(0, 1) == 0) pixel = static_cast<uint32_t>(random());
            }
            const std::vector<uint32_t> before = s.destination.topDown;
            applyFinalBlend(*s.instance, destination, source, factor);
            const std::vector<uint32_t> expected = s.destination.topDown;
            s.destination.topDown = before;
            applyCorrectingBlend(*s.instance, destination, source, factor);
            ASSERT_EQ(s.destination.topDown, expected) << "trial " << trial << " factor " << factor;
        }
    }
}

}  // namespace
}  // namespace vanisk::test
