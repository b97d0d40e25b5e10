#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <vector>

#include "stages/fill_reuse.h"
#include "support/processing_scenario.h"

namespace vanisk::test {
namespace {

TEST(FillReuse, PassStateBecomesBlurBudgets) {
    Scenario s(4, 1);
    s.useMask({"...."});
    s.startOrFail();
    s.instance->b2 = 5;
    s.instance->b3 = 20;
    const int32_t states[] = {0, 1, 2, 3};
    for (int k = 0; k < 4; ++k) s.instance->passState[k] = states[k];
    mapBlurBudgets(*s.instance);
    EXPECT_EQ(std::vector<int32_t>(s.instance->passState, s.instance->passState + 4),
              (std::vector<int32_t>{20, 0, 5, 5}));
}

struct IterationCase {
    int32_t b2, b3, iterations;
};

class FillBlurIterations : public ::testing::TestWithParam<IterationCase> {};

TEST_P(FillBlurIterations, TakesTheLargerBudget) {
    InstancePtr instance = makeInstance();
    instance->b2 = GetParam().b2;
    instance->b3 = GetParam().b3;
    EXPECT_EQ(fillBlurIterations(*instance), GetParam().iterations);
}

// A negative budget counts as 0 iterations, never as a huge unsigned count,
// and no setting runs more iterations than the script line can carry.
INSTANTIATE_TEST_SUITE_P(Cases, FillBlurIterations,
                         ::testing::Values(IterationCase{0, 0, 0}, IterationCase{5, 20, 20}, IterationCase{20, 5, 20},
                                           IterationCase{-1, 0, 0}, IterationCase{-5, 7, 7}, IterationCase{7, -5, 7},
                                           IterationCase{INT32_MIN, INT32_MIN, 0}, IterationCase{255, 3, 255},
                                           IterationCase{256, 3, 255}, IterationCase{3, INT32_MAX, 255}));

constexpr uint32_t kSourceTop = 0x7F000000u;  // the source's top byte on every pixel

// A 4 x 3 rectangle at (1, 1) of a 6 x 5 frame, the two middle pixels masked.
class FillAcrossFrames : public ::testing::Test {
protected:
    Scenario s{6, 5};

    void SetUp() override {
        s.useMask({"....", ".##.", "...."});
        s.instance->logoX = 1;
        s.instance->logoY = 1;
        s.instance->t1 = 10;
        s.instance->t2 = 25;
        s.instance->t3 = 40;
        s.instance->sceneChange = 10;
        s.startOrFail();
    }

    // The picture around the logo is flat grey; the logo itself is white.
    void showScene(int level) {
        for (uint32_t& pixel : s.source.topDown) pixel = kSourceTop | grey(level);
        s.in(1, 1) = 0xffffff;
        s.in(1, 2) = 0xffffff;
    }

    std::vector<uint32_t> storedFill() const {
        return std::vector<uint32_t>(s.instance->previousFill, s.instance->previousFill + 12);
    }
};

TEST_F(FillAcrossFrames, SceneChangeStoresTheRebuildAndLaterFramesReuseIt) {
    // Frame 0: everything differs from the zeros after start.
    s.instance->b2 = 3;
    s.instance->bb = 2;
    s.instance->noiseLevel = 3;
    showScene(100);
    s.run(0);
    // Stored right after the passes: keep pixels as whole words, the rebuilt
    // pixels with top byte 0, untouched by the blur and noise that followed.
    std::vector<uint32_t> expectedFill(12, kSourceTop | grey(100));
    expectedFill[5] = grey(100);
    expectedFill[6] = grey(100);
    EXPECT_EQ(storedFill(), expectedFill);

    // Frame 1: a drift of 4 stays within t1, so the stored fill is pasted back.
    s.instance->b2 = 0;
    s.instance->bb = 0;
    s.instance->noiseLevel = 0;
    showScene(104);
    s.run(1);
    EXPECT_EQ(s.rectangleOut(),
              (std::vector<std::vector<uint32_t>>{
                  {kSourceTop | grey(104), kSourceTop | grey(104), kSourceTop | grey(104), kSourceTop | grey(104)},
                  {kSourceTop | grey(104), grey(100), grey(100), kSourceTop | grey(104)},
                  {kSourceTop | grey(104), kSourceTop | grey(104), kSourceTop | grey(104), kSourceTop | grey(104)}}));
    EXPECT_EQ(storedFill(), expectedFill);

    // Frame 2: the scene changes, the area is rebuilt and stored anew.
    showScene(150);
    s.run(2);
    EXPECT_EQ(s.out(1, 1), grey(150));
    EXPECT_EQ(s.out(1, 2), grey(150));
    EXPECT_EQ(s.instance->previousFill[0], kSourceTop | grey(150));
}

// The comparison is always against the last rebuild: a slow drift adds up
// until it exceeds t1.
TEST_F(FillAcrossFrames, SlowDriftAccumulatesUntilASceneChange) {
    const int levels[] = {100, 104, 108, 111};
    const uint32_t expected[] = {grey(100), grey(100), grey(100), grey(111)};
    for (uint32_t frame = 0; frame < 4; ++frame) {
        showScene(levels[frame]);
        s.run(frame);
        EXPECT_EQ(s.out(1, 1), expected[frame]) << frame;
    }
}

// At alpha 255 nothing is rebuilt or reused, and the stored fill waits for
// the next frame that interpolates.
TEST_F(FillAcrossFrames, NoInterpolationLeavesTheStoredFillAlone) {
    showScene(100);
    s.run(0);
    const std::vector<uint32_t> fill = storedFill();
    s.instance->alpha = 255;
    showScene(180);
    s.run(1);
    EXPECT_EQ(s.out(1, 1), 0xffffffu);  // the logo stays: no correction mode, nothing blended
    EXPECT_EQ(storedFill(), fill);
    s.instance->alpha = 0;
    showScene(100);
    s.run(2);
    EXPECT_EQ(s.out(1, 1), grey(100));
}

// Before the first scene change the stored fill is black, and masked pixels
// on the border are pasted back too.
TEST(FillReuse, BeforeAnySceneChangeTheFillIsBlack) {
    Scenario s(4, 3);
    s.useMask({"#...", ".##.", "...."});
    s.instance->sceneChange = 100;  // never a scene change
    s.startOrFail();
    for (uint32_t& pixel : s.source.topDown) pixel = kSourceTop | grey(90);
    s.run(0);
    EXPECT_EQ(s.rectangleOut(),
              (std::vector<std::vector<uint32_t>>{
                  {kSourceTop | grey(90), kSourceTop | grey(90), kSourceTop | grey(90), kSourceTop | grey(90)},
                  {kSourceTop | grey(90), 0, 0, kSourceTop | grey(90)},
                  {0, kSourceTop | grey(90), kSourceTop | grey(90), kSourceTop | grey(90)}}));
}

// The experimental kind keeps every pixel: nothing is pasted, every budget is
// 0, and the blur that still runs changes no colour (it only writes the
// interior back with top byte 0).
TEST(FillReuse, ExperimentalMaskKeepsEveryPixel) {
    Scenario s(5, 4);
    s.writeSet({{'3', maskPicture({".....", ".##..", "....#", "....."})}}, '3');
    s.instance->b3 = 4;
    s.startOrFail();
    ASSERT_EQ(s.instance->interpMaskKind, 3);
    for (std::size_t k = 0; k < s.source.topDown.size(); ++k) {
        s.source.topDown[k] = kSourceTop | static_cast<uint32_t>(k * 40503u & 0xffffffu);
    }
    s.run(0);
    for (int m = 0; m < 4; ++m) {
        for (int j = 0; j < 5; ++j) {
            const bool interior = m >= 1 && m <= 2 && j >= 1 && j <= 3;
            EXPECT_EQ(s.out(m, j), interior ? s.in(m, j) & 0xffffffu : s.in(m, j)) << m << "," << j;
        }
    }
}

}  // namespace
}  // namespace vanisk::test
