#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "stages/budgeted_blur.h"
#include "stages/kernels/kernel_tables.h"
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
    std::vector<FixedTriple> workA(blurWorkCells(width, height)), workB(blurWorkCells(width, height));
    std::vector<int32_t> runTable(blurRunTableSize(width, height));
    budgetedBlur(logoRectangleIn(*instance, frame.record), workA.data(), workB.data(), runTable.data(),
                 budgets.data(), c.iterations, activeKernelTables().blur);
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


// The blur as first written: a full snapshot per iteration and a test of
// every interior budget. The blur in use skips the copies and the idle
// stretches; it must give the same bytes.
void referenceBlur(TestFrame& frame, const std::vector<int32_t>& budgets, int32_t iterations) {
    const int width = frame.width;
    const int height = frame.height;
    std::vector<FixedTriple> current(budgets.size()), snapshot(budgets.size());
    for (int m = 0; m < height; ++m) {
        for (int j = 0; j < width; ++j) {
            const uint32_t pixel = frame.stored(m, j);
            current[m * width + j] = FixedTriple{(pixel >> 16 & 0xff) << 16, (pixel >> 8 & 0xff) << 16,
                                                 (pixel & 0xff) << 16};
        }
    }
    for (int32_t k = iterations; k >= 1; --k) {
        snapshot = current;
        for (int m = 1; m <= height - 2; ++m) {
            for (int j = 1; j <= width - 2; ++j) {
                const int at = m * width + j;
                if (budgets[at] < k) continue;
                const FixedTriple& l = snapshot[at - 1];
                const FixedTriple& r = snapshot[at + 1];
                const FixedTriple& b = snapshot[at - width];
                const FixedTriple& a = snapshot[at + width];
                current[at] = FixedTriple{(l.red + r.red + b.red + a.red) >> 2,
                                          (l.green + r.green + b.green + a.green) >> 2,
                                          (l.blue + r.blue + b.blue + a.blue) >> 2};
            }
        }
    }
    for (int m = 1; m <= height - 2; ++m) {
        for (int j = 1; j <= width - 2; ++j) {
            const FixedTriple& c = current[m * width + j];
            frame.stored(m, j) = (c.red >> 16) << 16 | (c.green >> 16) << 8 | (c.blue >> 16);
        }
    }
}

// Random rectangles, pictures, counts and budget maps: budgets drawn from a
// few values (as the fill and feather maps have) or freely, below 0 and above
// the count included.
TEST(BudgetedBlurEquivalence, MatchesTheReferenceOnRandomInput) {
    std::mt19937 random(20261222u);
    auto draw = [&random](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    for (int trial = 0; trial < 3000; ++trial) {
        // Every fourth rectangle wide enough for several vectors per row.
        const int width = draw(1, trial % 4 == 0 ? 70 : 24);
        const int height = draw(1, 12);
        const int32_t iterations = draw(-1, 12);
        const bool fewValues = draw(0, 1) == 0;
        const std::vector<int32_t> palette{0, draw(-3, 14), draw(1, 14), iterations};
        TestFrame frame(width, height);
        std::vector<int32_t> budgets;
        for (int m = 0; m < height; ++m) {
            for (int j = 0; j < width; ++j) {
                frame.stored(m, j) = static_cast<uint32_t>(random());
                budgets.push_back(fewValues ? palette[static_cast<std::size_t>(draw(0, 3))] : draw(-3, 15));
            }
        }
        TestFrame expected = frame;
        referenceBlur(expected, budgets, iterations);

        InstancePtr instance = makeInstance();
        instance->maskWidth = width;
        instance->maskHeight = height;
        // The plain loop everywhere, and the wide one where this processor has it.
        for (const KernelWidth kernel : {KernelWidth::Plain, widestKernels()}) {
            TestFrame blurred = frame;
            std::vector<FixedTriple> workA(blurWorkCells(width, height)), workB(blurWorkCells(width, height));
            std::vector<int32_t> runTable(blurRunTableSize(width, height));
            blurred.record.rows = blurred.topDown.data() + static_cast<std::size_t>(height - 1) * width;
            budgetedBlur(logoRectangleIn(*instance, blurred.record), workA.data(), workB.data(), runTable.data(),
                         budgets.data(), iterations, kernelTables(kernel).blur);
            ASSERT_EQ(blurred.topDown, expected.topDown)
                << "trial " << trial << ": " << width << "x" << height << ", " << iterations << " iterations, "
                << (kernel == KernelWidth::Plain ? "plain" : "wide") << " kernel";
        }
    }
}

}  // namespace
}  // namespace vanisk::test
