#include "tune/run_placement.h"

#include <gtest/gtest.h>

#include <vector>

namespace vanisk::tune {
namespace {

TEST(RunPlacement, TheRunCoversTheStretchsCut) {
    struct Case {
        const char* name;
        std::vector<double> changes;  // frame to frame, in levels
        int length;
        int expectedOffset;
        int expectedCut;
    };
    const Case cases[] = {
        // Steady motion: the middle of 12 frames.
        {"no cut", {3, 4, 3, 5, 4, 3, 4, 3, 4, 5, 4}, 8, 2, -1},
        // A cut before frame 7: frames 3..10, the cut in the middle.
        {"cut in the middle", {3, 4, 3, 5, 4, 3, 90, 3, 4, 5, 4}, 8, 3, 7},
        // Near the stretch's start: the run starts there.
        {"cut at the start", {90, 4, 3, 5, 4, 3, 4, 3, 4, 5, 4}, 8, 0, 1},
        {"cut at the end", {3, 4, 3, 5, 4, 3, 4, 3, 4, 5, 90}, 8, 4, 11},
        // Big changes everywhere (a scrolling texture): no spike, no cut.
        {"busy picture", {30, 34, 31, 36, 29, 60, 33, 31, 35, 30, 32}, 8, 2, -1},
        // A spike of a few levels in a still picture is noise, not a cut.
        {"faint spike", {0.5, 0.4, 0.6, 5, 0.5, 0.4, 0.5, 0.6, 0.5, 0.4, 0.5}, 8, 2, -1},
        // Equal biggest changes: the first.
        {"two cuts", {3, 4, 80, 5, 4, 3, 4, 80, 4, 5, 4}, 8, 0, 3},
        // A stretch no longer than the run.
        {"short stretch", {3, 90, 4}, 8, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int cut = 0;
        EXPECT_EQ(runOffsetInStretch(c.changes, c.length, cut), c.expectedOffset);
        EXPECT_EQ(cut, c.expectedCut);
    }
}

TEST(RunPlacement, StretchesStayInsideTheSegments) {
    struct Case {
        const char* name;
        std::vector<FrameRange> segments;
        std::vector<int64_t> offsets;  // in the segments' frames laid end to end
        int length;
        std::vector<Stretch> expected;
    };
    const Case cases[] = {
        {"one segment is the clip", {{0, 99}}, {0, 46, 92}, 8, {{0, 8}, {46, 8}, {92, 8}}},
        // Frames 0..29 and 70..99 show the logo: offset 30 is frame 70.
        {"an ad break is skipped", {{0, 29}, {70, 99}}, {10, 30, 50}, 8, {{10, 8}, {70, 8}, {90, 8}}},
        // A stretch that would run into the break ends with its segment.
        {"held back from the break", {{0, 29}, {70, 99}}, {26}, 8, {{22, 8}}},
        {"a short segment is read whole", {{10, 14}, {40, 99}}, {2, 5}, 8, {{10, 5}, {40, 8}}},
        {"a late logo", {{600, 999}}, {0, 392}, 8, {{600, 8}, {992, 8}}},
        {"empty segments hold nothing", {{5, 4}, {20, 29}}, {0}, 4, {{20, 4}}},
        {"past the last segment", {{0, 9}}, {10, -1}, 4, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(stretchesInSegments(c.segments, c.offsets, c.length), c.expected);
    }
    EXPECT_EQ(framesIn({{0, 29}, {70, 99}, {5, 4}}), 60);
}

// A picture moved by a pixel changes every pixel and no 8x8 block mean; a
// new picture changes the means.
TEST(RunPlacement, BlockMeansSeeCutsNotMotion) {
    constexpr int kWidth = 40;
    constexpr int kHeight = 24;
    auto stripes = [](int shift, uint8_t dark, uint8_t light) {
        std::vector<uint32_t> frame(static_cast<std::size_t>(kWidth) * kHeight);
        for (int row = 0; row < kHeight; ++row) {
            for (int column = 0; column < kWidth; ++column) {
                const uint8_t level = ((column + shift) % 2 == 0) ? dark : light;
                frame[static_cast<std::size_t>(row) * kWidth + column] = 0x010101u * level;
            }
        }
        return frame;
    };
    auto view = [](const std::vector<uint32_t>& frame) {
        FrameView v;
        v.pixels = reinterpret_cast<const uint8_t*>(frame.data());
        v.width = kWidth;
        v.height = kHeight;
        v.stride = kWidth * 4;
        return v;
    };
    const std::vector<uint32_t> first = stripes(0, 0, 200);
    const std::vector<uint32_t> moved = stripes(1, 0, 200);
    const std::vector<uint32_t> other = stripes(0, 100, 140);
    const std::vector<PixelRect> areas{{0, 0, 16, 16}, {16, 8, 24, 16}};
    EXPECT_EQ(bandChange(view(first), view(moved), areas), 0.0);
    // Means 100 and 120 against 100: every block's mean moves by 20.
    EXPECT_EQ(bandChange(view(first), view(other), areas), 20.0);
}

}  // namespace
}  // namespace vanisk::tune
