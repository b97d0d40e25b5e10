#include <gtest/gtest.h>

#include <cstdint>

#include "bitmaps/bitmap_set.h"
#include "stages/frame_window.h"
#include "support/processing_scenario.h"

namespace vanisk::test {
namespace {

struct WindowCase {
    uint32_t startFrame, endFrame, fadeIn, fadeOut;
    int32_t alpha;
    uint32_t frame;
    bool inside;
    double blendFactor;  // only checked inside the window
};

class FrameWindow : public ::testing::TestWithParam<WindowCase> {};

TEST_P(FrameWindow, DecidesWindowAndBlendFactor) {
    const WindowCase& c = GetParam();
    InstancePtr instance = makeInstance();
    instance->startFrame = c.startFrame;
    instance->endFrame = c.endFrame;
    instance->fadeIn = c.fadeIn;
    instance->fadeOut = c.fadeOut;
    instance->alpha = c.alpha;
    EXPECT_EQ(insideFrameWindow(*instance, c.frame), c.inside);
    if (c.inside) {
        EXPECT_EQ(blendFactorFor(*instance, c.frame), c.blendFactor);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Edges, FrameWindow,
    ::testing::Values(
        // start edge
        WindowCase{100, 0, 0, 0, 51, 99, false, 0}, WindowCase{100, 0, 0, 0, 51, 100, true, 51 / 255.0},
        // no end: every later frame, no fade-out
        WindowCase{100, 0, 0, 20, 51, 4000000000u, true, 51 / 255.0},
        // end edge
        WindowCase{0, 500, 0, 0, 51, 500, true, 51 / 255.0}, WindowCase{0, 500, 0, 0, 51, 501, false, 0},
        // fade-in: frames 100..110 fully interpolated, 111 back to alpha
        WindowCase{100, 0, 10, 0, 200, 100, true, 0.0}, WindowCase{100, 0, 10, 0, 200, 110, true, 0.0},
        WindowCase{100, 0, 10, 0, 200, 111, true, 200 / 255.0},
        // fade-out: frames 480..500
        WindowCase{0, 500, 0, 20, 200, 479, true, 200 / 255.0}, WindowCase{0, 500, 0, 20, 200, 480, true, 0.0},
        WindowCase{0, 500, 0, 20, 200, 500, true, 0.0},
        // alpha 255 gives exactly 1, and a fade still overrides it
        WindowCase{0, 0, 0, 0, 255, 7, true, 1.0}, WindowCase{5, 0, 3, 0, 255, 8, true, 0.0},
        // frame numbers compare unsigned
        WindowCase{0x80000000u, 0, 0, 0, 0, 5, false, 0}, WindowCase{0, 0, 0, 0, 0, 0xfffffff0u, true, 0.0}));

// The copy keeps all four bytes of every pixel, and a frame outside the
// window leaves as that copy even where the rectangle lies.
TEST(RunCallback, FrameOutsideTheWindowIsThePlainCopy) {
    Scenario s(6, 5);
    s.useMask({"....", ".##.", "...."});
    s.instance->logoX = 1;
    s.instance->logoY = 1;
    s.instance->startFrame = 10;
    s.instance->noiseLevel = 5;
    s.instance->bb = 3;
    s.startOrFail();
    for (std::size_t k = 0; k < s.source.topDown.size(); ++k) {
        s.source.topDown[k] = 0xA5000000u | static_cast<uint32_t>(k * 2654435761u & 0xffffffu);
    }
    s.run(9);
    EXPECT_EQ(s.destination.topDown, s.source.topDown);
    s.run(10);
    EXPECT_NE(s.destination.topDown, s.source.topDown);
}

// passState holds the keep mask between frames, as the trace shows it at the
// head of every frame: a frame whose passes rebuilt the area (a scene change)
// puts it back after using the states as blur budgets.
TEST(RunCallback, PassStateIsTheKeepMaskAfterEveryFrame) {
    Scenario s(4, 3);
    s.useMask({"....", ".##.", "...."});
    s.instance->alpha = 0;
    s.instance->b2 = 3;
    s.startOrFail();
    for (int k = 0; k < 12; ++k) EXPECT_EQ(s.instance->passState[k], s.instance->keepMask[k]) << k;
    for (std::size_t k = 0; k < s.source.topDown.size(); ++k) {
        s.source.topDown[k] = static_cast<uint32_t>(k * 2654435761u & 0xffffffu);
    }
    s.run(0);  // everything differs from the black fill after start: a scene change
    EXPECT_EQ(s.instance->previousFill[0], s.in(0, 0));  // stored: the passes ran
    for (int k = 0; k < 12; ++k) EXPECT_EQ(s.instance->passState[k], s.instance->keepMask[k]) << k;
}

// An instance that never started successfully has no tables: the frame
// passes as the copy instead of crashing.
TEST(RunCallback, UnstartedInstancePassesTheCopy) {
    Scenario s(4, 3);
    s.source.stored(1, 1) = 0x12345678u;
    s.run(0);
    EXPECT_EQ(s.destination.topDown, s.source.topDown);
}

// A script line or a file choice may reload the set of a started instance,
// which releases the bitmap blocks the correction reads: the frame passes as
// the copy.
TEST(RunCallback, ReleasedBitmapsPassTheCopy) {
    Scenario s(4, 3);
    s.writeSet({{'0', maskPicture({"....", ".##.", "...."}, 0, 0x808080)}}, '0');
    s.startOrFail();
    ASSERT_EQ(s.instance->correctionMode, 1);
    releaseBitmapSet(*s.instance);
    s.source.stored(1, 1) = 0x12345678u;
    s.run(0);
    EXPECT_EQ(s.destination.topDown, s.source.topDown);
}

}  // namespace
}  // namespace vanisk::test
