/*
 * Checks the three interpolation passes that rebuild masked pixels, first on small hand-computed
 * pictures and then on random input. The hand-computed tests start a real scenario through a
 * fixture, paint the known pixels, run one pass or the whole chain, and read back colours and pass
 * states. The random tests fill in an instance by hand, lend it local buffers, and compare each
 * kernel's bytes and states with simple reference loops that search pixel by pixel. State links
 * the passes: a pixel marked as rebuilt is skipped by later passes and can serve them as a
 * partner.
 */
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <utility>
#include <string>
#include <vector>

#include "stages/interpolation_passes.h"
#include "stages/kernels/kernel_tables.h"
#include "stages/scene_change.h"
#include "tables/neighbour_spans.h"
#include "support/processing_scenario.h"

namespace vanisk::test {
namespace {

// A started instance whose rectangle fills a frame of the mask's size, with
// the pass state reset as the run does before the passes.
struct PassFixture {
    Scenario s;
    // The frame takes its size from the mask, so rectangle and frame coordinates coincide. The
    // width comes from the first string, so the mask needs at least one row and rows of equal
    // length.
    explicit PassFixture(const std::vector<std::string>& mask)
        : s(static_cast<int>(mask[0].size()), static_cast<int>(mask.size())) {
        s.useMask(mask);
        // Channels differ by at most 255, so with 1000 partners always agree in the first two
        // passes. A test that is about a threshold lowers the one it needs after construction.
        s.instance->t1 = 1000;
        s.instance->t2 = 1000;
        s.instance->t3 = 1000;
        // EXPECT is used because gtest's ASSERT macros return from the function, which a
        // constructor does not allow. After a failed start the constructor therefore carries on
        // into resetState.
        EXPECT_EQ(s.start(), 0);
        resetState();
    }
    // The passes record progress in passState and look there for pixels still waiting, so it has
    // to begin as a copy of the keep mask: 1 for a keep pixel, 0 for a masked one.
    void resetState() {
        std::memcpy(s.instance->passState, s.instance->keepMask,
                    sizeof(int32_t) * static_cast<std::size_t>(s.instance->maskWidth * s.instance->maskHeight));
    }
    // Row m counts from the bottom, while mask strings are written top row first. In a mask of
    // three strings the first string is row 2.
    int32_t state(int m, int j) const { return s.instance->passState[m * s.instance->maskWidth + j]; }
};

struct FirstPassCase {
    // Agreement is strict: the partners must differ by less than t1 in each channel.
    int32_t t1;
    uint32_t expected;
    int32_t state;
};

class FirstPass : public ::testing::TestWithParam<FirstPassCase> {};

// The vertical partners are 10 and 21, a difference of 11. The centre starts with top byte 0xAB,
// which shows both outcomes: a rebuilt pixel is written with top byte 0, while a rejected one
// keeps its whole word and stays in state 0.
TEST_P(FirstPass, InterpolatesBetweenAgreeingKeepPixels) {
    PassFixture f({"...", ".#.", "..."});
    f.s.instance->t1 = GetParam().t1;
    f.s.out(0, 1) = grey(10);
    f.s.out(2, 1) = grey(21);
    f.s.out(1, 1) = 0xAB000000u | grey(99);
    runFirstPass(*f.s.instance, f.s.rectangle(), 1, activeKernelTables().passes);
    EXPECT_EQ(f.s.out(1, 1), GetParam().expected);
    EXPECT_EQ(f.state(1, 1), GetParam().state);
}

INSTANTIATE_TEST_SUITE_P(Thresholds, FirstPass,
                         ::testing::Values(FirstPassCase{12, grey(15), 2},                // 11 < 12: (10 + 21) / 2
                                           FirstPassCase{11, 0xAB000000u | grey(99), 0},  // strict
                                           FirstPassCase{0, 0xAB000000u | grey(99), 0}));

TEST(FirstPass, HorizontalTakesTheRightAndLeftKeepPixels) {
    PassFixture f({".....", ".##..", "....."});
    f.s.out(1, 0) = grey(30);
    f.s.out(1, 3) = grey(60);
    // This pixel lies above or below the run, not beside it. It would pull (1, 1) away from 40 if
    // the horizontal direction used a vertical partner.
    f.s.out(0, 1) = grey(200);
    runFirstPass(*f.s.instance, f.s.rectangle(), 2, activeKernelTables().passes);
    // Left at distance 1 weighs 2, right at distance 2 weighs 1.
    EXPECT_EQ(f.s.out(1, 1), grey(40));
    // Here the distances are swapped: (30 * 1 + 60 * 2) / 3 = 50.
    EXPECT_EQ(f.s.out(1, 2), grey(50));
    EXPECT_EQ(f.state(1, 1), 2);
    EXPECT_EQ(f.state(1, 2), 2);
}

// A run along the scan direction fills from its lower or left end, each step
// from the value just written: 22, 44, 67 where direct interpolation would
// give 22, 45, 67.
struct SecondPassCase {
    // Mask strings run from the top row down, while the coordinates below count rows from the
    // bottom.
    std::vector<std::string> mask;
    int32_t weight;
    // The near end is the one the scan meets first: the lower one for a vertical run, the left one
    // for a horizontal run. Swapping the ends would change the rounding and break the expected
    // values.
    int nearM, nearJ, farM, farJ;         // the two keep ends
    std::vector<std::array<int, 2>> run;  // the masked run from the near end
};

class SecondPass : public ::testing::TestWithParam<SecondPassCase> {};

TEST_P(SecondPass, FillsARunProgressively) {
    const SecondPassCase& c = GetParam();
    PassFixture f(c.mask);
    // The ends differ by 90, and the gap shrinks as the run fills (68, then 46), so 100 lets each
    // step agree.
    f.s.instance->t2 = 100;
    f.s.out(c.nearM, c.nearJ) = grey(0);
    f.s.out(c.farM, c.farJ) = grey(90);
    runSecondPass(*f.s.instance, f.s.rectangle(), c.weight, activeKernelTables().passes);
    // With truncation: (0 * 3 + 90 * 1) / 4 = 22, then (22 * 2 + 90 * 1) / 3 = 44, then (44 + 90)
    // / 2 = 67. The second step reads the stored 22, not 22.5, which is why it gives 44.
    const uint32_t expected[] = {grey(22), grey(44), grey(67)};
    for (std::size_t k = 0; k < c.run.size(); ++k) {
        EXPECT_EQ(f.s.out(c.run[k][0], c.run[k][1]), expected[k]) << k;
        EXPECT_EQ(f.state(c.run[k][0], c.run[k][1]), 3) << k;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Directions, SecondPass,
    ::testing::Values(
        SecondPassCase{{"...", ".#.", ".#.", ".#.", "..."}, 1, 0, 1, 4, 1, {{{1, 1}}, {{2, 1}}, {{3, 1}}}},
        SecondPassCase{{".....", ".###.", "....."}, 2, 1, 0, 1, 4, {{{1, 1}}, {{1, 2}}, {{1, 3}}}}));

// The difference of 90 equals t2, and the comparison is strict, so the pixel is refused. It must
// keep both its colour and state 0, since state 0 is what hands it to the third pass.
TEST(SecondPass, PartnersBeyondTheThresholdLeaveThePixelWaiting) {
    PassFixture f({"...", ".#.", "..."});
    f.s.instance->t2 = 90;
    f.s.out(0, 1) = grey(0);
    f.s.out(2, 1) = grey(90);
    f.s.out(1, 1) = grey(7);
    runSecondPass(*f.s.instance, f.s.rectangle(), 1, activeKernelTables().passes);
    EXPECT_EQ(f.s.out(1, 1), grey(7));
    EXPECT_EQ(f.state(1, 1), 0);
}

struct ThirdPassCase {
    const char* name;
    // Below is row m - 1 and above is row m + 1, as rows count from the bottom.
    uint32_t below, above, left, right;
    // Compared with D = |below - above| - |left - right|, taken per channel. D above t3 in all
    // three channels picks the horizontal pair, D below -t3 in all three picks the vertical pair,
    // and anything else mixes all four.
    int32_t t3;
    uint32_t expected;
};

class ThirdPass : public ::testing::TestWithParam<ThirdPassCase> {};

TEST_P(ThirdPass, ChoosesByContrast) {
    const ThirdPassCase& c = GetParam();
    PassFixture f({"...", ".#.", "..."});
    f.s.instance->t3 = c.t3;
    f.s.out(0, 1) = c.below;
    f.s.out(2, 1) = c.above;
    f.s.out(1, 0) = c.left;
    f.s.out(1, 2) = c.right;
    runThirdPass(*f.s.instance, f.s.rectangle(), activeKernelTables().passes);
    EXPECT_EQ(f.s.out(1, 1), c.expected);
    EXPECT_EQ(f.state(1, 1), 0);  // the third pass writes no state
}

// In TwoChannelsOnly, D is 160 in red and green but 0 - 40 = -40 in blue. Blue fails the test
// above 40, and -40 is not below -40 either, so all four are averaged: (0 + 200 + 100 + 60) / 4 =
// 90 and (50 + 50 + 100 + 60) / 4 = 65. In NegativeThreshold the horizontal pair would have given
// 150 instead of 50.
INSTANTIATE_TEST_SUITE_P(
    Rules, ThirdPass,
    ::testing::Values(
        // D 200 everywhere: the horizontal pair.
        ThirdPassCase{"Horizontal", grey(0), grey(200), grey(100), grey(100), 40, grey(100)},
        // D 0: all four.
        ThirdPassCase{"FourWay", grey(0), grey(100), grey(0), grey(100), 40, grey(50)},
        // D above t3 in red and green only: still all four.
        ThirdPassCase{"TwoChannelsOnly", rgb(0, 0, 50), rgb(200, 200, 50), grey(100), grey(60), 40, rgb(90, 90, 65)},
        // D -180 everywhere: the vertical pair (four-way would give 95).
        ThirdPassCase{"Vertical", grey(80), grey(100), grey(0), grey(200), 40, grey(90)},
        // t3 negative and D 0: both tests hold and the vertical one decides.
        ThirdPassCase{"NegativeThreshold", grey(0), grey(100), grey(100), grey(200), -5, grey(50)},
        // The most negative threshold must not overflow its negation.
        ThirdPassCase{"MostNegativeThreshold", grey(0), grey(100), grey(100), grey(200), INT32_MIN, grey(50)}),
    [](const ::testing::TestParamInfo<ThirdPassCase>& caseInfo) { return std::string(caseInfo.param.name); });

// Partners of the third pass are the known pixels; its own results never
// serve, so each pixel of a block weighs keep pixels by distance.
TEST(ThirdPass, WeighsPartnersByTheOtherDistance) {
    PassFixture f({".....", ".###.", ".###.", ".###.", "....."});
    f.s.out(0, 1) = grey(80);   // below (1, 1) at distance 1
    f.s.out(4, 1) = grey(0);    // above at 3
    f.s.out(1, 0) = grey(0);    // left at 1
    f.s.out(1, 4) = grey(160);  // right at 3
    runThirdPass(*f.s.instance, f.s.rectangle(), activeKernelTables().passes);
    // Each partner is multiplied by the distance of the one opposite, and the divisor is the sum
    // of the four distances: 400 / 8 = 50.
    EXPECT_EQ(f.s.out(1, 1), grey((80 * 3 + 0 * 1 + 160 * 1 + 0 * 3) / 8));
}

// Masked pixels on the outermost rows and columns are never rebuilt; they
// keep the frame's colour and end with state 0.
TEST(InterpolationPasses, BorderPixelsAndRectanglesWithoutInterior) {
    {
        // The masked corner is at (2, 0) and the centre at (1, 1). The centre has keep pixels
        // above and below, so the first pass rebuilds it while the corner stays as it was.
        PassFixture f({"#..", ".#.", "..."});
        f.s.out(2, 0) = 0x11000000u | grey(33);
        runInterpolationPasses(*f.s.instance, f.s.rectangle(), 1, nullptr, activeKernelTables().passes);
        EXPECT_EQ(f.s.out(2, 0), 0x11000000u | grey(33));
        EXPECT_EQ(f.state(2, 0), 0);
        EXPECT_EQ(f.state(1, 1), 2);
    }
    {
        // A rectangle two pixels wide has only edge columns, so there is no pixel the passes may
        // rebuild. Colours and states must both come out unchanged.
        PassFixture f({"..", "#.", ".."});
        const std::vector<uint32_t> before = f.s.destination.topDown;
        runInterpolationPasses(*f.s.instance, f.s.rectangle(), 1, nullptr, activeKernelTables().passes);
        EXPECT_EQ(f.s.destination.topDown, before);
        for (int k = 0; k < 6; ++k) EXPECT_EQ(f.s.instance->passState[k], f.s.instance->keepMask[k]);
    }
}

// With t1 and t2 at 0 nothing agrees: every masked pixel reaches the third pass.
TEST(InterpolationPasses, ZeroThresholdsLeaveEverythingToTheThirdPass) {
    // An absolute difference is never below 0, so even equal partners are refused by the first two
    // passes. In the third, D is 100 - 100 = 0 and the four partners average to 50.
    PassFixture f({"...", ".#.", "..."});
    f.s.instance->t1 = 0;
    f.s.instance->t2 = 0;
    f.s.out(0, 1) = grey(0);
    f.s.out(2, 1) = grey(100);
    f.s.out(1, 0) = grey(0);
    f.s.out(1, 2) = grey(100);
    runInterpolationPasses(*f.s.instance, f.s.rectangle(), 1, nullptr, activeKernelTables().passes);
    EXPECT_EQ(f.s.out(1, 1), grey(50));
    EXPECT_EQ(f.state(1, 1), 0);
}


// The second and third passes as first written: every waiting pixel steps
// outward through the pass state to its partners. The passes in use carry
// the nearest partners along instead; they must give the same bytes and
// states.
struct ReferenceRectangle {
    // Frame and state are held by reference, so whatever the reference passes write lands directly
    // in the caller's objects.
    TestFrame& frame;
    std::vector<int32_t>& state;
    int width;
    int height;
    int logoX = 0;
    int logoY = 0;

    // Rows count from the bottom but logoY from the top. In a frame 10 high with logoY 2 and a
    // rectangle 4 high, rows m = 0 to 3 map to stored rows 4 to 7, leaving rows 8 and 9 above it.
    uint32_t& pixel(int m, int j) { return frame.stored(frame.height - logoY - height + m, logoX + j); }
    // Every state except waiting counts as known, so pixels rebuilt by an earlier pass, or earlier
    // in the second pass, serve as partners just like keep pixels.
    bool known(int m, int j) const { return state[static_cast<std::size_t>(m * width + j)] != kStateWaiting; }

    // Distance 0 when the edge comes first.
    std::pair<int, uint32_t> scan(int m, int j, int rowStep, int columnStep) {
        // The search starts one step away, so a real partner has distance 1 or more and 0 is free
        // to mean that none was found.
        for (int d = 1;; ++d) {
            const int row = m + rowStep * d;
            const int column = j + columnStep * d;
            if (row < 0 || row >= height || column < 0 || column >= width) return {0, 0};
            if (known(row, column)) return {d, pixel(row, column)};
        }
    }
};

int channel(uint32_t pixel, int shift) { return static_cast<int>(pixel >> shift & 0xff); }

// Each colour is weighted by the other one's distance, so the nearer partner counts more: 0 at
// distance 1 and 90 at distance 3 give (0 * 3 + 90 * 1) / 4 = 22. The distances must not both be
// 0; callers skip a missing partner first. The top byte of the result is 0.
uint32_t pair(uint32_t p, int dp, uint32_t q, int dq) {
    uint32_t out = 0;
    for (const int shift : {16, 8, 0}) {
        out |= static_cast<uint32_t>((channel(p, shift) * dq + channel(q, shift) * dp) / (dp + dq)) << shift;
    }
    return out;
}

void referenceSecondPass(ReferenceRectangle& r, bool vertical, int t2) {
    // Going up through rows and columns is part of the expected result: a rebuilt pixel becomes
    // the partner of the next one in its run. Rectangles less than 3 wide or high give the loops
    // nothing to do.
    for (int m = 1; m <= r.height - 2; ++m) {
        for (int j = 1; j <= r.width - 2; ++j) {
            if (r.known(m, j)) continue;
            const auto [dp, p] = vertical ? r.scan(m, j, -1, 0) : r.scan(m, j, 0, 1);
            const auto [dq, q] = vertical ? r.scan(m, j, 1, 0) : r.scan(m, j, 0, -1);
            // Border pixels may be waiting in the random input, so a search can run off the
            // rectangle. Without a partner on both sides the pixel is left for the third pass.
            if (dp == 0 || dq == 0) continue;
            bool agree = true;
            for (const int shift : {16, 8, 0}) agree = agree && std::abs(channel(p, shift) - channel(q, shift)) < t2;
            if (!agree) continue;
            r.pixel(m, j) = pair(p, dp, q, dq);
            // Marking the pixel at once lets the next one in the run find it at distance 1.
            r.state[static_cast<std::size_t>(m * r.width + j)] = kStateSecondPass;
        }
    }
}

void referenceThirdPass(ReferenceRectangle& r, int t3) {
    // Widened to 64 bits because -INT32_MIN does not fit in 32 bits, and the negation below must
    // be exact.
    const int64_t threshold = t3;
    for (int m = 1; m <= r.height - 2; ++m) {
        for (int j = 1; j <= r.width - 2; ++j) {
            if (r.known(m, j)) continue;
            const auto [dB, below] = r.scan(m, j, -1, 0);
            const auto [dA, above] = r.scan(m, j, 1, 0);
            const auto [dR, right] = r.scan(m, j, 0, 1);
            const auto [dL, left] = r.scan(m, j, 0, -1);
            // One missing direction is enough to leave the pixel as it is, even if the other pair
            // is complete.
            if (dB == 0 || dA == 0 || dR == 0 || dL == 0) continue;
            bool allAbove = true;
            bool allBelow = true;
            for (const int shift : {16, 8, 0}) {
                const int d = std::abs(channel(below, shift) - channel(above, shift)) -
                              std::abs(channel(left, shift) - channel(right, shift));
                allAbove = allAbove && d > threshold;
                allBelow = allBelow && d < -threshold;
            }
            uint32_t out = 0;
            // With a negative threshold both flags can be true, for example D = 0 and t3 = -5, so
            // testing this one first makes the vertical pair win.
            if (allBelow) {
                out = pair(below, dB, above, dA);
            } else if (allAbove) {
                out = pair(right, dR, left, dL);
            } else {
                for (const int shift : {16, 8, 0}) {
                    const int v = (channel(below, shift) * dA + channel(above, shift) * dB +
                                   channel(right, shift) * dL + channel(left, shift) * dR) /
                                  (dB + dA + dR + dL);
                    out |= static_cast<uint32_t>(v) << shift;
                }
            }
            // No state is written here, so the pixel stays unknown to later searches and the
            // visiting order does not affect the result.
            r.pixel(m, j) = out;
        }
    }
}

// Random rectangles with random pass states (long runs of waiting pixels
// included), pictures, thresholds and directions, at random places of a
// larger frame; the plain loops and the wide ones where this processor has
// them.
TEST(PassEquivalence, SecondAndThirdPassMatchTheReferenceOnRandomInput) {
    std::mt19937 random(4242u);
    auto draw = [&random](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    for (int trial = 0; trial < 3000; ++trial) {
        const int width = draw(1, 44);
        const int height = draw(1, 14);
        const int waitingShare = draw(0, 10);  // in tenths
        const std::size_t cells = static_cast<std::size_t>(width) * height;
        TestFrame frame(width + draw(0, 3), height + draw(0, 3));
        const int logoX = draw(0, frame.width - width);
        const int logoY = draw(0, frame.height - height);
        for (uint32_t& pixel : frame.topDown) pixel = static_cast<uint32_t>(random());
        TestFrame expectedFrame = frame;
        std::vector<int32_t> state(cells);
        ReferenceRectangle placed{frame, state, width, height, logoX, logoY};
        for (int m = 0; m < height; ++m) {
            for (int j = 0; j < width; ++j) {
                // Few colours, so that partners often agree.
                placed.pixel(m, j) = static_cast<uint32_t>(draw(0, 3)) * 0x303030u + static_cast<uint32_t>(draw(0, 5));
                state[static_cast<std::size_t>(m * width + j)] =
                    draw(0, 9) < waitingShare ? kStateWaiting : draw(kStateKeep, kStateSecondPass);
            }
        }
        const bool vertical = draw(0, 1) == 0;
        // The greys lie 48 apart and blue adds 0 to 5, so thresholds up to 120 fall on either side
        // of common differences. At 50, two neighbouring greys agree in red and green but may
        // differ by up to 53 in blue, which must reject the pair.
        const int t2 = draw(0, 120);
        const int t3 = draw(0, 9) == 0 ? (draw(0, 1) == 0 ? INT32_MIN : INT32_MAX) : draw(-40, 40);

        // Copied again because the colours were written into frame after the first copy. Both
        // sides have to start from the same picture.
        expectedFrame = frame;
        std::vector<int32_t> expectedState = state;
        ReferenceRectangle reference{expectedFrame, expectedState, width, height, logoX, logoY};
        referenceSecondPass(reference, vertical, t2);
        // Runs on the states the second pass left behind, as the tested passes do below.
        referenceThirdPass(reference, t3);

        // Each kernel gets its own copies of the frame and states, so the second run does not
        // start from the first one's results.
        for (const KernelWidth kernel : {KernelWidth::Plain, widestKernels()}) {
            TestFrame passed = frame;
            // A copy's record still points into the frame copied.
            passed.record.rows = passed.topDown.data() + static_cast<std::size_t>(passed.height - 1) * passed.width;
            std::vector<int32_t> passedState = state;
            InstancePtr instance = makeInstance();
            instance->maskWidth = width;
            instance->maskHeight = height;
            instance->logoX = logoX;
            instance->logoY = logoY;
            instance->t2 = t2;
            instance->t3 = t3;
            std::vector<int32_t> scratch(passScratchSize(width, height));
            // The instance is not started, so the buffers the passes work on are lent from local
            // vectors.
            instance->passState = passedState.data();
            instance->stageScratch = scratch.data();
            // Built from passed.record, so the row pointer has to be corrected first. Otherwise
            // the passes would write into frame and spoil the input of the next kernel.
            const LogoRectangle rectangle = logoRectangleIn(*instance, passed.record);
            runSecondPass(*instance, rectangle, vertical ? kVerticalWeight : kHorizontalWeight, kernelTables(kernel).passes);
            runThirdPass(*instance, rectangle, kernelTables(kernel).passes);
            instance->passState = nullptr;  // the instance does not own these
            instance->stageScratch = nullptr;

            const char* build = kernel == KernelWidth::Plain ? "plain" : "wide";
            // ASSERT leaves the test on failure, so it comes after the lent pointers are cleared.
            ASSERT_EQ(passed.topDown, expectedFrame.topDown)
                << "trial " << trial << ": " << width << "x" << height << ", " << build;
            ASSERT_EQ(passedState, expectedState) << "trial " << trial << ", " << build;
        }
    }
}

// The first pass as first written: the nearest keep pixels found by
// stepping outward through the keep mask.
void referenceFirstPass(ReferenceRectangle& r, const std::vector<int32_t>& keepMask, bool vertical, int t1) {
    auto keep = [&](int m, int j) { return keepMask[static_cast<std::size_t>(m * r.width + j)] != 0; };
    auto scan = [&](int m, int j, int rowStep, int columnStep) {
        // There is no bounds check: the search ends only because the outermost rows and columns
        // are all keep pixels. A mask without that border would send it outside the vector.
        int d = 1;
        while (!keep(m + rowStep * d, j + columnStep * d)) ++d;
        return std::pair<int, uint32_t>{d, r.pixel(m + rowStep * d, j + columnStep * d)};
    };
    for (int m = 1; m <= r.height - 2; ++m) {
        for (int j = 1; j <= r.width - 2; ++j) {
            if (keep(m, j)) continue;
            const auto [dp, p] = vertical ? scan(m, j, -1, 0) : scan(m, j, 0, 1);
            const auto [dq, q] = vertical ? scan(m, j, 1, 0) : scan(m, j, 0, -1);
            bool agree = true;
            for (const int shift : {16, 8, 0}) agree = agree && std::abs(channel(p, shift) - channel(q, shift)) < t1;
            if (!agree) continue;
            r.pixel(m, j) = pair(p, dp, q, dq);
            r.state[static_cast<std::size_t>(m * r.width + j)] = kStateFirstPass;
        }
    }
}

// Random masks inside a keep border, pictures, thresholds and directions,
// at random places of a larger frame.
TEST(PassEquivalence, FirstPassMatchesTheReferenceOnRandomInput) {
    std::mt19937 random(1313u);
    auto draw = [&random](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    for (int trial = 0; trial < 3000; ++trial) {
        const int width = draw(1, 44);
        const int height = draw(1, 14);
        const int maskedShare = draw(0, 10);  // in tenths
        const std::size_t cells = static_cast<std::size_t>(width) * height;
        TestFrame frame(width + draw(0, 3), height + draw(0, 3));
        const int logoX = draw(0, frame.width - width);
        const int logoY = draw(0, frame.height - height);
        for (uint32_t& pixel : frame.topDown) pixel = static_cast<uint32_t>(random());
        std::vector<int32_t> keepMask(cells);
        std::vector<int32_t> state(cells);
        ReferenceRectangle placed{frame, state, width, height, logoX, logoY};
        for (int m = 0; m < height; ++m) {
            for (int j = 0; j < width; ++j) {
                const bool border = m == 0 || j == 0 || m == height - 1 || j == width - 1;
                // The condition groups as (border || draw) ? 1 : 0. A share of 0 masks nothing,
                // and a share of 10 masks the whole interior, which gives the longest runs.
                keepMask[static_cast<std::size_t>(m * width + j)] = border || draw(0, 9) >= maskedShare ? 1 : 0;
                state[static_cast<std::size_t>(m * width + j)] = keepMask[static_cast<std::size_t>(m * width + j)];
                // Few colours, so that partners often agree; top bytes set.
                placed.pixel(m, j) = static_cast<uint32_t>(draw(0, 255)) << 24 |
                                     (static_cast<uint32_t>(draw(0, 3)) * 0x303030u + static_cast<uint32_t>(draw(0, 5)));
            }
        }
        const bool vertical = draw(0, 1) == 0;
        // Zero and negative thresholds, INT32_MIN included, must reject every pair, while
        // INT32_MAX accepts every pair.
        const int t1 = draw(0, 9) == 0 ? (draw(0, 1) == 0 ? INT32_MIN : INT32_MAX) : draw(-5, 120);

        TestFrame expectedFrame = frame;
        std::vector<int32_t> expectedState = state;
        ReferenceRectangle reference{expectedFrame, expectedState, width, height, logoX, logoY};
        referenceFirstPass(reference, keepMask, vertical, t1);

        for (const KernelWidth kernel : {KernelWidth::Plain, widestKernels()}) {
            TestFrame passed = frame;
            // A copy's record still points into the frame copied.
            passed.record.rows = passed.topDown.data() + static_cast<std::size_t>(passed.height - 1) * passed.width;
            std::vector<int32_t> passedState = state;
            std::vector<NeighbourSpan> spans(cells);
            InstancePtr instance = makeInstance();
            instance->maskWidth = width;
            instance->maskHeight = height;
            instance->logoX = logoX;
            instance->logoY = logoY;
            instance->t1 = t1;
            FilterActivation activation = makeActivation(*instance, passed, passed);
            // The tested pass reads its partners from spans prepared here, where the reference
            // searches the mask. They are built from the same mask and after the size is set. A
            // failure leaves the test before any local buffer has been lent to the instance.
            ASSERT_EQ(buildNeighbourSpans(*instance, keepMask.data(), spans.data(), activation), 0);
            instance->keepMask = keepMask.data();
            instance->passState = passedState.data();
            instance->neighbourSpans = spans.data();
            runFirstPass(*instance, logoRectangleIn(*instance, passed.record),
                         vertical ? kVerticalWeight : kHorizontalWeight, kernelTables(kernel).passes);
            instance->keepMask = nullptr;  // the instance does not own these
            instance->passState = nullptr;
            instance->neighbourSpans = nullptr;

            const char* build = kernel == KernelWidth::Plain ? "plain" : "wide";
            ASSERT_EQ(passed.topDown, expectedFrame.topDown)
                << "trial " << trial << ": " << width << "x" << height << ", " << build;
            ASSERT_EQ(passedState, expectedState) << "trial " << trial << ", " << build;
        }
    }
}

}  // namespace
}  // namespace vanisk::test
