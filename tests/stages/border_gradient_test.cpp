/*
 * Checks applyBorderGradient, which rewrites one edge line of a rectangle as a colour ramp between
 * that line's two end pixels, the edge being chosen by the instance's side. Hand-worked cases fix
 * the direction, the rounding and the cleared top byte, and random lines are then compared with a
 * plain division. These tests call the function directly on a rectangle from logoRectangleIn,
 * while one test goes through Scenario to see when the step runs at all. Whole frames are compared
 * in the direct tests, so a stray write outside the line fails as well.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "stages/border_gradient.h"
#include "support/processing_scenario.h"

namespace vanisk::test {
namespace {

// A 10 x 6 rectangle at column 1, top row 1 of a 12 x 8 frame, placed by hand:
// the gradient needs only the geometry and the side.
struct GradientCase {
    // A plain integer, so that values which name no side, such as 5 and -1, can be passed too.
    int32_t side;
    // Corner colours: bottom left, bottom right, top left, top right.
    uint32_t bottomLeft, bottomRight, topLeft, topRight;
    // The rewritten pixels as (mask row, column, colour).
    std::vector<std::array<uint32_t, 3>> rewritten;
};

// The table cases run under the suite name Sides/BorderGradient, so a filter of BorderGradient.*
// selects just the plain tests further down.
class BorderGradient : public ::testing::TestWithParam<GradientCase> {};

TEST_P(BorderGradient, RewritesOneLineBetweenItsCorners) {
    const GradientCase& c = GetParam();
    InstancePtr instance = makeInstance();
    instance->maskWidth = 10;
    instance->maskHeight = 6;
    instance->logoX = 1;
    instance->logoY = 1;
    instance->side = c.side;
    TestFrame frame(12, 8);
    // Every pixel starts with top byte 0xFF, while rewritten ones must end with 0. A pixel that
    // was written therefore differs from an untouched one even if its colour happens to match.
    for (uint32_t& pixel : frame.topDown) pixel = 0xFF000000u | grey(77);
    // Stored rows count from the bottom, logoY from the top: 8 rows less 1 above and 6 covered
    // leave 1 below. Mask row 5, the rectangle's top, is thus stored row 6.
    const int bottom = 8 - 1 - 6;  // stored row of mask row 0
    frame.stored(bottom, 1) = 0xFF000000u | c.bottomLeft;
    frame.stored(bottom, 10) = 0xFF000000u | c.bottomRight;
    frame.stored(bottom + 5, 1) = 0xFF000000u | c.topLeft;
    frame.stored(bottom + 5, 10) = 0xFF000000u | c.topRight;
    std::vector<uint32_t> expected = frame.topDown;
    TestFrame expectedFrame(12, 8);
    expectedFrame.topDown = expected;
    // m and j are relative to the rectangle, hence the offsets of bottom and 1, the rectangle's
    // left column.
    for (const auto& [m, j, colour] : c.rewritten) {
        expectedFrame.stored(bottom + static_cast<int>(m), 1 + static_cast<int>(j)) = colour;  // top byte 0
    }

    applyBorderGradient(*instance, logoRectangleIn(*instance, frame.record));
    EXPECT_EQ(frame.topDown, expectedFrame.topDown);
}

// Pixel v of a line of n holds (first * (n - v) + last * v) / n, truncated, for v from 1 to n - 2.
// North at v = 1 gives 255 / 10 = 25 and at v = 8 gives 2040 / 10 = 204; v = 9 is the corner and
// keeps its 255. Corners off the tested line are grey(9), so a ramp taken from the wrong corner
// shows up.
INSTANTIATE_TEST_SUITE_P(Sides, BorderGradient,
                         ::testing::Values(
                             // north: the top row from black to white over 10, never reaching white
                             GradientCase{kSideNorth,
                                          grey(9),
                                          grey(9),
                                          grey(0),
                                          grey(255),
                                          {{5, 1, grey(25)},
                                           {5, 2, grey(51)},
                                           {5, 3, grey(76)},
                                           {5, 4, grey(102)},
                                           {5, 5, grey(127)},
                                           {5, 6, grey(153)},
                                           {5, 7, grey(178)},
                                           {5, 8, grey(204)}}},
                             // east: the right column upward from the bottom corner, over 6
                             GradientCase{kSideEast,
                                          grey(9),
                                          grey(0),
                                          grey(9),
                                          grey(60),
                                          {{1, 9, grey(10)}, {2, 9, grey(20)}, {3, 9, grey(30)}, {4, 9, grey(40)}}},
                             // south: channels ramp independently
                             GradientCase{kSideSouth,
                                          rgb(200, 0, 100),
                                          rgb(0, 200, 100),
                                          grey(9),
                                          grey(9),
                                          {{0, 1, rgb(180, 20, 100)},
                                           {0, 2, rgb(160, 40, 100)},
                                           {0, 3, rgb(140, 60, 100)},
                                           {0, 4, rgb(120, 80, 100)},
                                           {0, 5, rgb(100, 100, 100)},
                                           {0, 6, rgb(80, 120, 100)},
                                           {0, 7, rgb(60, 140, 100)},
                                           {0, 8, rgb(40, 160, 100)}}},
                             // west: the left column upward
                             GradientCase{kSideWest,
                                          grey(120),
                                          grey(9),
                                          grey(0),
                                          grey(9),
                                          {{1, 0, grey(100)}, {2, 0, grey(80)}, {3, 0, grey(60)}, {4, 0, grey(40)}}},
                             // none, and values outside 1..4
                             GradientCase{kSideNone, grey(0), grey(255), grey(0), grey(255), {}},
                             GradientCase{5, grey(0), grey(255), grey(0), grey(255), {}},
                             GradientCase{-1, grey(0), grey(255), grey(0), grey(255), {}}));

// With n = 2 the range 1 to n - 2 is empty. The four pixels differ from each other, so a swap or
// an overwrite on any side would be seen.
TEST(BorderGradient, LineOfTwoPixelsHasNothingBetweenItsEnds) {
    InstancePtr instance = makeInstance();
    instance->maskWidth = 2;
    instance->maskHeight = 2;
    TestFrame frame(2, 2);
    frame.topDown = {1, 2, 3, 4};
    for (int32_t side = 1; side <= 4; ++side) {
        instance->side = side;
        applyBorderGradient(*instance, logoRectangleIn(*instance, frame.record));
        EXPECT_EQ(frame.topDown, (std::vector<uint32_t>{1, 2, 3, 4}));
    }
}

// The gradient runs only when the fill can show: not at alpha 255.
TEST(BorderGradient, NotAppliedWhenNothingIsInterpolated) {
    // Pixel (0, 1) lies outside the mask on the south line, between 0 and 200 over 4 pixels. It
    // keeps its source value 7 at alpha 255 and becomes (0 * 3 + 200 * 1) / 4 = 50 at 254. Alpha
    // changes without a second startOrFail, so the next run has to pick up the new value.
    Scenario s(4, 3);
    s.useMask({"....", ".##.", "...."});
    s.instance->alpha = 255;
    s.instance->side = kSideSouth;
    s.startOrFail();
    s.fillSource({{grey(0), grey(7), grey(7), grey(200)}});
    s.run(0);
    EXPECT_EQ(s.out(0, 1), grey(7));
    s.instance->alpha = 254;
    s.run(1);
    EXPECT_EQ(s.out(0, 1), grey(50));
}

// Lines of random lengths, up to beyond the table of small divisors, and
// random corners, on every side: the ramp of the plain division.
TEST(BorderGradientEquivalence, MatchesTheDividedRampOnRandomLines) {
    // The fixed seed repeats the same trials on each run, but uniform_int_distribution may map the
    // numbers differently in another standard library, so a trial number is only comparable within
    // one.
    std::mt19937 random(99u);
    auto draw = [&random](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    for (int trial = 0; trial < 200; ++trial) {
        const bool across = draw(0, 1) == 0;
        // The first four trials force lengths 4095 to 4098, which the random draw, ending at 600,
        // would never reach. From 3 up, a line has at least one pixel to rewrite.
        const int length = trial < 4 ? 4095 + trial : draw(3, 600);
        InstancePtr instance = makeInstance();
        instance->maskWidth = across ? length : 3;
        instance->maskHeight = across ? 3 : length;
        instance->side = across ? (draw(0, 1) == 0 ? kSideNorth : kSideSouth) : (draw(0, 1) == 0 ? kSideEast : kSideWest);
        TestFrame frame(instance->maskWidth, instance->maskHeight);
        // Top bytes are random too: those on the line must be cleared, all others kept.
        for (uint32_t& pixel : frame.topDown) pixel = static_cast<uint32_t>(random());
        TestFrame expected(frame.width, frame.height);
        expected.topDown = frame.topDown;
        // The line's first pixel and its step, as stored rows and columns.
        const int row = instance->side == kSideNorth ? frame.height - 1 : 0;
        const int column = instance->side == kSideEast ? frame.width - 1 : 0;
        const int rowStep = across ? 0 : 1;
        const int columnStep = across ? 1 : 0;
        // Both ends are read before applyBorderGradient runs, and neither is rewritten, since v
        // stops at length - 2.
        const uint32_t a = frame.stored(row, column);
        const uint32_t z = frame.stored(row + rowStep * (length - 1), column + columnStep * (length - 1));
        for (int v = 1; v <= length - 2; ++v) {
            uint32_t out = 0;
            for (const int shift : {16, 8, 0}) {
                const int ca = static_cast<int>(a >> shift & 0xff);
                const int cz = static_cast<int>(z >> shift & 0xff);
                // Weighting both ends keeps the sum non-negative, so the division rounds down on
                // falling ramps too. From 255 to 0 over 10, v = 1 gives 2295 / 10 = 229; adding a
                // truncated -255 / 10 to 255 would give 230.
                out |= static_cast<uint32_t>((ca * (length - v) + cz * v) / length) << shift;
            }
            expected.stored(row + rowStep * v, column + columnStep * v) = out;
        }
        applyBorderGradient(*instance, logoRectangleIn(*instance, frame.record));
        // Stops at the first mismatch; the trial and length in the message identify the failing
        // line.
        ASSERT_EQ(frame.topDown, expected.topDown) << "trial " << trial << ", length " << length;
    }
}

}  // namespace
}  // namespace vanisk::test
