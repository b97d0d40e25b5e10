#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "processing/budgeted_blur.h"
#include "support/processing_scenario.h"

namespace vanisk::test {
namespace {

// A rectangle that fills a frame of its own size, with work buffers, so the
// blur can be fed any budget map. Values are given as grey levels (one
// channel, repeated in all three), rows from mask row 0 up.
struct BlurCase {
    const char* name;
    std::vector<std::vector<uint32_t>> pixels;
    std::vector<std::vector<int32_t>> budgets;
    int32_t iterations;
    std::vector<std::vector<uint32_t>> expected;
};

class BudgetedBlur : public ::testing::TestWithParam<BlurCase> {};

TEST_P(BudgetedBlur, Smooths) {
    const BlurCase& c = GetParam();
    const int height = static_cast<int>(c.pixels.size());
    const int width = static_cast<int>(c.pixels[0].size());
    InstancePtr instance = makeInstance();
    instance->maskWidth = width;
    instance->maskHeight = height;
    TestFrame frame(width, height);
    std::vector<int32_t> budgets;
    for (int m = 0; m < height; ++m) {
        for (int j = 0; j < width; ++j) {
            frame.stored(m, j) = c.pixels[m][j];
            budgets.push_back(c.budgets[m][j]);
        }
    }
    std::vector<FixedTriple> workA(budgets.size()), workB(budgets.size());
    std::vector<int32_t> runEnds(budgets.size());
    budgetedBlur(logoRectangleIn(*instance, frame.record), workA.data(), workB.data(), runEnds.data(),
                 budgets.data(), c.iterations);
    for (int m = 0; m < height; ++m) {
        for (int j = 0; j < width; ++j) EXPECT_EQ(frame.stored(m, j), c.expected[m][j]) << m << "," << j;
    }
}

constexpr uint32_t kTop = 0xAB000000u;  // a top byte the source may carry

INSTANTIATE_TEST_SUITE_P(
    Cases, BudgetedBlur,
    ::testing::Values(
        // 10 + 20 + 30 + 41 = 101, a quarter is 25.25: written back as 25.
        BlurCase{"OneStep",
                 {{0, grey(30), 0}, {grey(10), kTop | grey(99), grey(20)}, {0, grey(41), 0}},
                 {{0, 0, 0}, {0, 1, 0}, {0, 0, 0}},
                 1,
                 {{0, grey(30), 0}, {grey(10), grey(25), grey(20)}, {0, grey(41), 0}}},
        // Budgets 3 and 1 over 3 iterations: (1, 1) is averaged in all three,
        // (1, 2) only in the last, from the smoothed (1, 1): 25 and 56.
        BlurCase{"BudgetTiming",
                 {{0, 0, 0, 0}, {0, 0, grey(100), grey(200)}, {0, 0, 0, 0}},
                 {{0, 0, 0, 0}, {0, 3, 1, 0}, {0, 0, 0, 0}},
                 3,
                 {{0, 0, 0, 0}, {0, grey(25), grey(56), grey(200)}, {0, 0, 0, 0}}},
        // A budget above the count acts like the count.
        BlurCase{"BudgetAboveCount",
                 {{0, 0, 0, 0}, {0, 0, grey(100), grey(200)}, {0, 0, 0, 0}},
                 {{0, 0, 0, 0}, {0, 9, 1, 0}, {0, 0, 0, 0}},
                 3,
                 {{0, 0, 0, 0}, {0, grey(25), grey(56), grey(200)}, {0, 0, 0, 0}}},
        // Fractions carry between iterations: truncating each one would give 3
        // in the middle.
        BlurCase{"FractionsCarry",
                 {{0, 0, grey(6), 0, 0}, {grey(4), grey(1), grey(2), grey(4), 0}, {0, 0, grey(8), 0, 0}},
                 {{0, 0, 0, 0, 0}, {0, 2, 2, 2, 0}, {0, 0, 0, 0, 0}},
                 2,
                 {{0, 0, grey(6), 0, 0}, {grey(4), grey(2), grey(4), grey(1), 0}, {0, 0, grey(8), 0, 0}}},
        // Channels are averaged separately.
        BlurCase{"Channels",
                 {{0, rgb(4, 8, 0), 0}, {rgb(4, 0, 255), 0, rgb(4, 0, 255)}, {0, rgb(4, 8, 0), 0}},
                 {{0, 0, 0}, {0, 1, 0}, {0, 0, 0}},
                 1,
                 {{0, rgb(4, 8, 0), 0}, {rgb(4, 0, 255), rgb(4, 4, 127), rgb(4, 0, 255)}, {0, rgb(4, 8, 0), 0}}},
        // No iteration, or a negative count: the interior is written back
        // unchanged but with its top byte cleared; the border keeps its bytes.
        BlurCase{"NoIteration",
                 {{kTop, kTop, kTop}, {kTop, kTop | grey(99), kTop}, {kTop, kTop, kTop}},
                 {{0, 0, 0}, {0, 5, 0}, {0, 0, 0}},
                 0,
                 {{kTop, kTop, kTop}, {kTop, grey(99), kTop}, {kTop, kTop, kTop}}},
        BlurCase{"NegativeCount",
                 {{kTop, kTop, kTop}, {kTop, kTop | grey(99), kTop}, {kTop, kTop, kTop}},
                 {{0, 0, 0}, {0, 5, 0}, {0, 0, 0}},
                 -3,
                 {{kTop, kTop, kTop}, {kTop, grey(99), kTop}, {kTop, kTop, kTop}}},
        // A budget of 0 or less is never averaged.
        BlurCase{"NegativeBudget",
                 {{0, grey(30), 0}, {grey(10), grey(99), grey(20)}, {0, grey(41), 0}},
                 {{0, 0, 0}, {0, -1, 0}, {0, 0, 0}},
                 4,
                 {{0, grey(30), 0}, {grey(10), grey(99), grey(20)}, {0, grey(41), 0}}},
        // Without an interior nothing is written at all.
        BlurCase{"NoInterior",
                 {{kTop | 1, kTop | 2}, {kTop | 3, kTop | 4}},
                 {{9, 9}, {9, 9}},
                 5,
                 {{kTop | 1, kTop | 2}, {kTop | 3, kTop | 4}}}),
    [](const ::testing::TestParamInfo<BlurCase>& caseInfo) { return std::string(caseInfo.param.name); });

}  // namespace
}  // namespace vanisk::test
