#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>

#include "filter/run_callback.h"
#include "filter/start_end_callbacks.h"
#include "support/processing_scenario.h"
#include "support/test_support.h"

namespace vanisk::test {
namespace {

constexpr uint32_t kTop = 0xAB000000u;

// The rectangle blur runs whatever the blend factor, for bb above 0 only.
struct RectangleBlurCase {
    int32_t bb;
    uint32_t centre;
};

class RectangleBlur : public ::testing::TestWithParam<RectangleBlurCase> {};

TEST_P(RectangleBlur, SmoothsAtAlpha255) {
    Scenario s(3, 3);
    s.useMask({"...", "...", "..."});
    s.instance->alpha = 255;
    s.instance->bb = GetParam().bb;
    s.startOrFail();
    s.fillSource({{0, grey(30), 0}, {grey(10), kTop | grey(99), grey(20)}, {0, grey(41), 0}});
    s.run(0);
    EXPECT_EQ(s.out(1, 1), GetParam().centre);
}

INSTANTIATE_TEST_SUITE_P(Counts, RectangleBlur,
                         ::testing::Values(RectangleBlurCase{1, grey(25)},            // featherMap is bb = 1
                                           RectangleBlurCase{0, kTop | grey(99)},     // no blur
                                           RectangleBlurCase{-1, kTop | grey(99)}));  // negative: no blur

// A bitmap blur setting beyond what the script line carries runs as 255
// iterations: the same frame as bb 255, not hours of iterations.
TEST(RectangleBlur, AHugeBbRunsAsTheLargestCount) {
    auto blurWith = [](int32_t bb) {
        TempFolder folder;
        Picture black(8, 6, 0);
        writeBmp(folder.file("news0.bmp"), black);
        InstancePtr instance = makeInstance();
        std::snprintf(instance->bitmapPath, sizeof instance->bitmapPath, "%s", folder.file("news0.bmp").c_str());
        instance->bb = bb;
        instance->feather = 0;
        instance->alpha = 255;
        TestFrame source(8, 6);
        for (std::size_t k = 0; k < source.topDown.size(); ++k) source.topDown[k] = static_cast<uint32_t>(k * 2654435761u);
        TestFrame destination(8, 6);
        FilterActivation activation = makeActivation(*instance, source, destination);
        FrameStateInfo state{};
        activation.frameState = &state;
        EXPECT_EQ(startCallback(&activation, nullptr), 0);
        runCallback(&activation, nullptr);
        return destination.topDown;
    };
    EXPECT_EQ(blurWith(INT32_MAX), blurWith(255));
    EXPECT_NE(blurWith(255), blurWith(1));
}

}  // namespace
}  // namespace vanisk::test
