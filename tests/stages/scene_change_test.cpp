#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "stages/scene_change.h"
#include "stages/kernels/kernel_tables.h"
#include "support/processing_scenario.h"

namespace vanisk::test {
namespace {

// A 3 x 3 mask whose centre is masked: its keep neighbour is the average of
// the right-hand and the upper pixel (both edge maps hold +1 there).
struct CentreCase {
    const char* name;
    uint32_t below, right, above, left;
    uint32_t storedRight, storedAbove;  // previousFill at the two keep neighbours
    int32_t t1, sceneChange;
    uint32_t diffNs, diffEw;
    int32_t changedCount, scenePercent, weight;
    bool sceneChanged;
};

class SceneChangeAtCentre : public ::testing::TestWithParam<CentreCase> {};

TEST_P(SceneChangeAtCentre, Measures) {
    const CentreCase& c = GetParam();
    Scenario s(5, 5);
    s.useMask({"...", ".#.", "..."});
    s.instance->logoX = 1;
    s.instance->logoY = 1;
    s.startOrFail();
    ASSERT_EQ(s.instance->edgeCount, 1);
    s.instance->t1 = c.t1;
    s.instance->sceneChange = c.sceneChange;
    s.out(0, 1) = c.below;
    s.out(1, 2) = c.right;
    s.out(2, 1) = c.above;
    s.out(1, 0) = c.left;
    s.instance->previousFill[1 * 3 + 2] = c.storedRight;
    s.instance->previousFill[2 * 3 + 1] = c.storedAbove;

    const SceneMeasurement result = measureSceneChange(*s.instance, s.rectangle(), activeKernelTables().scene);
    EXPECT_EQ(result.diffNs, c.diffNs);
    EXPECT_EQ(result.diffEw, c.diffEw);
    EXPECT_EQ(result.changedCount, c.changedCount);
    EXPECT_EQ(result.scenePercent, c.scenePercent);
    EXPECT_EQ(result.firstPassWeight, c.weight);
    EXPECT_EQ(result.sceneChanged, c.sceneChanged);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SceneChangeAtCentre,
    ::testing::Values(
        // Against the zeros after start: 11 exceeds t1 10, a tie picks vertical.
        CentreCase{"FirstFrameChanged", grey(11), grey(11), grey(11), grey(11), 0, 0, 10, 10, 0, 0, 1, 100, 1, true},
        // A difference equal to t1 is no change.
        CentreCase{"EqualToThreshold", grey(10), grey(10), grey(10), grey(10), 0, 0, 10, 10, 0, 0, 0, 0, 1, false},
        // The neighbour averages right 10 and above 13 to 11 (rounding down).
        CentreCase{"AveragedNeighbour", grey(13), grey(10), grey(13), grey(10), 0, 0, 10, 10, 6, 3, 1, 100, 2, true},
        // Vertical estimate 50 against 100: horizontal wins.
        CentreCase{"HorizontalBetter", grey(0), grey(100), grey(100), grey(100), 0, 0, 10, 10, 150, 0, 1, 100, 2, true},
        CentreCase{"VerticalBetter", grey(100), grey(100), grey(100), grey(0), 0, 0, 10, 10, 0, 150, 1, 100, 1, true},
        // The frame as stored: nothing changed, not even for a setting of 0.
        CentreCase{"UnchangedScene", grey(40), grey(80), grey(80), grey(40), grey(80), grey(80), 10, 0, 60, 60, 0, 0, 1,
                   false},
        // One channel beyond t1 suffices.
        CentreCase{"OneChannelMoved", grey(80), grey(80), grey(80), grey(80), rgb(80, 69, 80), rgb(80, 69, 80), 10, 0,
                   0, 0, 1, 100, 1, true},
        // 100 percent never exceeds a setting of 100.
        CentreCase{"SettingOf100", grey(200), grey(200), grey(200), grey(200), 0, 0, 10, 100, 0, 0, 1, 100, 1, false},
        // The comparison is strict: 0 > -1 is a scene change.
        CentreCase{"NegativeSetting", grey(5), grey(5), grey(5), grey(5), 0, 0, 10, -1, 0, 0, 0, 0, 1, true}),
    [](const ::testing::TestParamInfo<CentreCase>& caseInfo) { return std::string(caseInfo.param.name); });

// A horizontal run of three: the outer two average their row and column
// neighbours, the middle one uses the pixel above; the spans reach across
// the run for the horizontal estimate.
TEST(SceneChange, HorizontalRunOfThree) {
    Scenario s(7, 5);
    s.useMask({".....", ".###.", "....."});
    s.instance->logoX = 1;
    s.instance->logoY = 1;
    s.instance->t1 = 10;
    s.startOrFail();
    ASSERT_EQ(s.instance->edgeCount, 3);
    for (int j = 1; j <= 3; ++j) {
        s.out(0, j) = grey(0);
        s.out(2, j) = grey(60);
    }
    s.out(1, 0) = grey(30);
    s.out(1, 4) = grey(90);
    const SceneMeasurement result = measureSceneChange(*s.instance, s.rectangle(), activeKernelTables().scene);
    EXPECT_EQ(result.diffNs, 3u * (15 + 30 + 45));
    EXPECT_EQ(result.diffEw, 0u);
    EXPECT_EQ(result.changedCount, 3);
    EXPECT_EQ(result.scenePercent, 100);
    EXPECT_EQ(result.firstPassWeight, 2);
}

// Edge pixels on the rectangle's border count in edgeCount but are never
// visited, so they lower the reachable percentage.
TEST(SceneChange, BorderEdgePixelsLowerThePercentage) {
    Scenario s(7, 5);
    s.useMask({".....", ".#..#", "....."});
    s.instance->logoX = 1;
    s.instance->logoY = 1;
    s.instance->t1 = 10;
    s.instance->sceneChange = 49;
    s.startOrFail();
    ASSERT_EQ(s.instance->edgeCount, 2);
    for (uint32_t& pixel : s.destination.topDown) pixel = grey(200);
    const SceneMeasurement result = measureSceneChange(*s.instance, s.rectangle(), activeKernelTables().scene);
    EXPECT_EQ(result.changedCount, 1);
    EXPECT_EQ(result.scenePercent, 50);
    EXPECT_TRUE(result.sceneChanged);
}

// Nothing masked: no edge pixel, so the percentage would divide by zero. It
// is taken as 0 and the frame is no scene change, even for a negative setting.
TEST(SceneChange, NoEdgePixelsIsNoSceneChange) {
    Scenario s(5, 5);
    s.useMask({"...", "...", "..."});
    s.instance->sceneChange = -1;
    s.startOrFail();
    ASSERT_EQ(s.instance->edgeCount, 0);
    for (uint32_t& pixel : s.destination.topDown) pixel = grey(200);
    const SceneMeasurement result = measureSceneChange(*s.instance, s.rectangle(), activeKernelTables().scene);
    EXPECT_EQ(result.scenePercent, 0);
    EXPECT_FALSE(result.sceneChanged);
    EXPECT_EQ(result.firstPassWeight, 1);
}

}  // namespace
}  // namespace vanisk::test

namespace vanisk::test {
namespace {

// Random masks inside a keep border at random places of a larger frame,
// random frames, stored fills and thresholds: the wide loop, where this
// processor has it, gives the plain loop's figures.
TEST(SceneChangeEquivalence, WideMatchesPlainOnRandomInput) {
    std::mt19937 random(777u);
    auto draw = [&random](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    for (int trial = 0; trial < 150; ++trial) {
        const int width = draw(3, 40);
        const int height = draw(3, 16);
        const int maskedShare = draw(1, 9);  // in tenths
        std::vector<std::string> rows(static_cast<std::size_t>(height), std::string(static_cast<std::size_t>(width), '.'));
        for (int row = 1; row < height - 1; ++row) {
            for (int column = 1; column < width - 1; ++column) {
                if (draw(0, 9) < maskedShare) rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)] = '#';
            }
        }
        Scenario s(width + draw(0, 4), height + draw(0, 4));
        s.useMask(rows);
        s.instance->logoX = draw(0, s.destination.width - width);
        s.instance->logoY = draw(0, s.destination.height - height);
        s.startOrFail();
        s.instance->t1 = draw(0, 9) == 0 ? (draw(0, 1) == 0 ? INT32_MIN : INT32_MAX) : draw(-5, 60);
        for (uint32_t& pixel : s.destination.topDown) pixel = static_cast<uint32_t>(random());
        for (int k = 0; k < width * height; ++k) s.instance->previousFill[k] = static_cast<uint32_t>(random());

        const SceneMeasurement plain = measureSceneChange(*s.instance, s.rectangle(), kernelTables(KernelWidth::Plain).scene);
        const SceneMeasurement wide = measureSceneChange(*s.instance, s.rectangle(), kernelTables(widestKernels()).scene);
        ASSERT_EQ(wide.diffNs, plain.diffNs) << "trial " << trial;
        ASSERT_EQ(wide.diffEw, plain.diffEw) << "trial " << trial;
        ASSERT_EQ(wide.changedCount, plain.changedCount) << "trial " << trial;
        ASSERT_EQ(wide.scenePercent, plain.scenePercent) << "trial " << trial;
        ASSERT_EQ(wide.firstPassWeight, plain.firstPassWeight) << "trial " << trial;
    }
}

}  // namespace
}  // namespace vanisk::test
