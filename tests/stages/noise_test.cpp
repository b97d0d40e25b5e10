#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <random>
#include <set>
#include <vector>

#include "stages/noise.h"
#include "stages/kernels/kernel_tables.h"
#include "stages/noise_generator.h"
#include "support/processing_scenario.h"
#include "support/test_support.h"

namespace vanisk::test {
namespace {

constexpr uint32_t kTop = 0xAB000000u;

// Noise over an 8 x 8 rectangle of mid grey, at alpha 255 so nothing else
// changes it.
class Noise : public ::testing::Test {
protected:
    Scenario s{8, 8};

    void startWithNoise(int32_t level, uint32_t fill) {
        s.useMask({"........", "........", "........", "........", "........", "........", "........", "........"});
        s.instance->alpha = 255;
        s.instance->noiseLevel = level;
        ASSERT_EQ(s.start(), 0);
        for (uint32_t& pixel : s.source.topDown) pixel = kTop | fill;
    }

    std::vector<uint32_t> runSeeded(uint32_t seed) {
        seedNoiseGenerator(seed);
        s.run(0);
        std::vector<uint32_t> out;
        for (int m = 0; m < 8; ++m) {
            for (int j = 0; j < 8; ++j) out.push_back(s.out(m, j));
        }
        return out;
    }
};

// Three draws per pixel, R then G then B, rows from the bottom up, each row
// left to right; offset (number mod 2n) - n.
TEST_F(Noise, OffsetsFollowTheGeneratorInPixelOrder) {
    startWithNoise(2, grey(128));
    const std::vector<uint32_t> out = runSeeded(1234);
    seedNoiseGenerator(1234);
    std::set<int> offsets;
    for (const uint32_t pixel : out) {
        const int red = 128 + nextNoiseRandom() % 4 - 2;
        const int green = 128 + nextNoiseRandom() % 4 - 2;
        const int blue = 128 + nextNoiseRandom() % 4 - 2;
        EXPECT_EQ(pixel, rgb(red, green, blue));  // top byte 0
        offsets.insert(red - 128);
        offsets.insert(green - 128);
        offsets.insert(blue - 128);
    }
    EXPECT_EQ(offsets, (std::set<int>{-2, -1, 0, 1}));
    EXPECT_EQ(runSeeded(1234), out);
    EXPECT_NE(runSeeded(99), out);
}

TEST_F(Noise, LevelOneMovesByMinusOneOrZero) {
    startWithNoise(1, grey(128));
    std::set<int> offsets;
    for (const uint32_t pixel : runSeeded(7)) {
        offsets.insert(static_cast<int>(pixel >> 16 & 0xff) - 128);
        offsets.insert(static_cast<int>(pixel & 0xff) - 128);
    }
    EXPECT_EQ(offsets, (std::set<int>{-1, 0}));
}

TEST_F(Noise, ChannelsAreClamped) {
    startWithNoise(3, rgb(0, 255, 1));
    std::set<uint32_t> reds, greens, blues;
    for (const uint32_t pixel : runSeeded(5)) {
        reds.insert(pixel >> 16 & 0xff);
        greens.insert(pixel >> 8 & 0xff);
        blues.insert(pixel & 0xff);
    }
    EXPECT_EQ(reds, (std::set<uint32_t>{0, 1, 2}));
    EXPECT_EQ(greens, (std::set<uint32_t>{252, 253, 254, 255}));
    EXPECT_EQ(blues, (std::set<uint32_t>{0, 1, 2, 3}));
}

// Levels outside 1 .. 2^30 - 1 add no noise and draw nothing.
class NoiseOutOfRange : public Noise, public ::testing::WithParamInterface<int32_t> {};

TEST_P(NoiseOutOfRange, AddsNothing) {
    startWithNoise(GetParam(), grey(128));
    seedNoiseGenerator(42);
    const int firstDraw = nextNoiseRandom();
    const std::vector<uint32_t> out = runSeeded(42);
    for (const uint32_t pixel : out) EXPECT_EQ(pixel, kTop | grey(128));
    EXPECT_EQ(nextNoiseRandom(), firstDraw);
}

INSTANTIATE_TEST_SUITE_P(Levels, NoiseOutOfRange, ::testing::Values(0, -1, INT32_MIN, 1 << 30, INT32_MAX));

TEST_F(Noise, LargestLevelStillWorks) {
    startWithNoise((1 << 30) - 1, grey(128));
    for (const uint32_t pixel : runSeeded(3)) {
        // 32767 at most, minus n: always far below 0.
        EXPECT_EQ(pixel, 0u);
    }
}

// The noise draws exactly three numbers per pixel and leaves the generator
// where those draws leave it: the next number is the one after them.
TEST_F(Noise, LeavesTheGeneratorAfterThreeDrawsPerPixel) {
    startWithNoise(2, grey(128));
    seedNoiseGenerator(555);
    for (int draw = 0; draw < 3 * 8 * 8; ++draw) nextNoiseRandom();
    const int following = nextNoiseRandom();
    runSeeded(555);
    EXPECT_EQ(nextNoiseRandom(), following);
}

// The noise as first written: three draws per pixel from the generator, one
// after the other, number % 2n by division. The noise in use draws whole
// blocks at once, in a plain and a wide build; all must give the same bytes
// and leave the generator in the same state.
TEST(NoiseEquivalence, BlocksMatchOneDrawAfterAnotherOnRandomInput) {
    std::mt19937 random(987u);
    auto draw = [&random](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    // Levels whose 2n is a power of two take their own loop.
    const std::vector<int32_t> levels{1, 2, 3, 4, 5, 8, 64, 100, 127, 128, 16383, 16384, 20000, 1 << 20, (1 << 30) - 1};
    for (int trial = 0; trial < 400; ++trial) {
        const int width = draw(1, 37);
        const int height = draw(1, 6);
        const int32_t level = levels[static_cast<std::size_t>(draw(0, static_cast<int>(levels.size()) - 1))];
        const auto seed = static_cast<uint32_t>(random());
        TestFrame frame(width, height);
        for (uint32_t& pixel : frame.topDown) pixel = static_cast<uint32_t>(random());

        TestFrame expected = frame;
        seedNoiseGenerator(seed);
        for (int m = 0; m < height; ++m) {
            for (int j = 0; j < width; ++j) {
                uint32_t& pixel = expected.stored(m, j);
                uint32_t out = 0;
                for (const int shift : {16, 8, 0}) {
                    const int value = static_cast<int>(pixel >> shift & 0xff) + nextNoiseRandom() % (2 * level) - level;
                    out |= static_cast<uint32_t>(value < 0 ? 0 : (value > 255 ? 255 : value)) << shift;
                }
                pixel = out;
            }
        }
        const int following = nextNoiseRandom();

        InstancePtr instance = makeInstance();
        instance->maskWidth = width;
        instance->maskHeight = height;
        instance->noiseLevel = level;
        for (const KernelWidth kernel : {KernelWidth::Plain, widestKernels()}) {
            TestFrame noisy = frame;
            noisy.record.rows = noisy.topDown.data() + static_cast<std::size_t>(height - 1) * width;
            seedNoiseGenerator(seed);
            addNoise(*instance, logoRectangleIn(*instance, noisy.record), kernelTables(kernel).noise);
            ASSERT_EQ(noisy.topDown, expected.topDown) << "trial " << trial << ": " << width << "x" << height
                                                       << ", level " << level;
            ASSERT_EQ(nextNoiseRandom(), following) << "trial " << trial;
        }
    }
}

// The noise takes number mod 2n by a multiplication; it must agree with the
// division for every number the generator gives, over the whole range of 2n.
TEST(NoiseRemainder, AgreesWithTheDivisionForEveryNumber) {
    for (const uint32_t divisor : {2u, 3u, 4u, 6u, 7u, 10u, 255u, 510u, 4095u, 32767u, 32768u, 32769u, 65534u,
                                   131071u, 131072u, 131073u, 1000000u, 2147483646u, 2147483647u}) {
        const NoiseRemainder by = noiseRemainderBy(divisor);
        for (int number = 0; number <= kNoiseRandomMax; ++number) {
            ASSERT_EQ(remainderOf(number, by), static_cast<int32_t>(static_cast<uint32_t>(number) % divisor))
                << number << " mod " << divisor;
        }
    }
}

}  // namespace
}  // namespace vanisk::test
