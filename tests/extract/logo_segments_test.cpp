// Segments of a logo's presence: small generated presence sequences, one
// letter per sample (# shows the logo, . does not), samples ten frames apart.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "extract/logo_segments.h"

namespace vanisk::extract {
namespace {

constexpr int64_t kSpacing = 10;

std::vector<PresenceSample> samplesOf(const std::string& presence) {
    std::vector<PresenceSample> samples;
    for (size_t i = 0; i < presence.size(); ++i)
        samples.push_back(PresenceSample{static_cast<int64_t>(i) * kSpacing, presence[i] == '#'});
    return samples;
}

struct SegmentCase {
    const char* name;
    std::string presence;
    std::vector<LogoSegment> segments;
};

void PrintTo(const SegmentCase& c, std::ostream* out) { *out << c.name; }

class LogoSegments : public testing::TestWithParam<SegmentCase> {};

TEST_P(LogoSegments, FollowThePresence) {
    EXPECT_EQ(findLogoSegments(samplesOf(GetParam().presence)), GetParam().segments);
}

INSTANTIATE_TEST_SUITE_P(
    Presence, LogoSegments,
    testing::Values(
        SegmentCase{"whole_clip", "##########", {{0, 90, -1, -1}}},
        SegmentCase{"ad_break", "####......####", {{0, 30, -1, 40}, {100, 130, 90, -1}}},
        // Three samples without it, but under fifty frames: the logo hid
        // for a moment, no ad break is that short.
        SegmentCase{"short_break", "####...####", {{0, 100, -1, -1}}},
        SegmentCase{"late_start", "....######", {{40, 90, 30, -1}}},
        SegmentCase{"early_end", "######....", {{0, 50, -1, 60}}},
        // Single missing samples, and two in a row, are a moment where the
        // logo was hard to see, not a break; so are a few at either end.
        SegmentCase{"flicker", "##.###.##..####", {{0, 140, -1, -1}}},
        SegmentCase{"flicker_at_the_ends", "..########.", {{20, 90, -1, -1}}},
        // Two samples that happen to look like the logo make no segment.
        SegmentCase{"stray_samples", "....##....######", {{100, 150, 90, -1}}},
        SegmentCase{"never", "..........", {}},
        SegmentCase{"no_samples", "", {}}),
    [](const testing::TestParamInfo<SegmentCase>& c) { return std::string(c.param.name); });

TEST(LogoSegments, SamplesAreTakenInFrameOrder) {
    std::vector<PresenceSample> samples = samplesOf("....######");
    std::reverse(samples.begin(), samples.end());
    EXPECT_EQ(findLogoSegments(samples), (std::vector<LogoSegment>{{40, 90, 30, -1}}));
}

// The logo shows in frames 1234 .. 5677: the edges narrowed down to the
// frame from samples a thousand frames apart, each in a dozen probes.
TEST(LogoSegments, EdgesAreNarrowedToTheFrame) {
    std::vector<PresenceSample> samples;
    for (int64_t frame = 0; frame < 10000; frame += 1000) samples.push_back({frame, frame >= 1234 && frame <= 5677});
    std::vector<LogoSegment> segments = findLogoSegments(samples, SegmentSettings{.splitRun = 2, .shortestRun = 2});
    ASSERT_EQ(segments, (std::vector<LogoSegment>{{2000, 5000, 1000, 6000}}));
    std::vector<int64_t> asked;
    const int probes = refineSegmentEdges(segments, [&](int64_t frame) {
        asked.push_back(frame);
        return frame >= 1234 && frame <= 5677 ? 1 : 0;
    });
    EXPECT_EQ(probes, static_cast<int>(asked.size()));
    EXPECT_LE(probes, 20);
    EXPECT_EQ(segments, (std::vector<LogoSegment>{{1234, 5677, 1233, 5678}}));
}

// A frame that cannot be read ends the narrowing of that edge only.
TEST(LogoSegments, AnUnreadableFrameLeavesItsEdgeOpen) {
    std::vector<LogoSegment> segments = {{2000, 5000, 1000, 6000}};
    refineSegmentEdges(segments, [](int64_t frame) { return frame < 3000 ? -1 : frame <= 5677 ? 1 : 0; });
    EXPECT_EQ(segments, (std::vector<LogoSegment>{{2000, 5677, 1000, 5678}}));
}

TEST(LogoSegments, WindowsOpenAMarginBeforeAndFadeAtInnerEdges) {
    const SegmentSettings settings{.margin = 2, .fade = 6};
    // Shown from the clip's start to frame 100, and from 300 to its end.
    const std::vector<LogoSegment> segments = {{0, 100, -1, 101}, {300, 900, 299, -1}};
    EXPECT_EQ(segmentWindows(segments, settings),
              (std::vector<SegmentWindow>{{.start = 0, .end = 102, .fadeIn = 0, .fadeOut = 8},
                                          {.start = 298, .end = 0, .fadeIn = 8, .fadeOut = 0}}));
    // Seen from the clip's start to its end: the whole clip, no fades.
    EXPECT_EQ(segmentWindows({{0, 900, -1, -1}}, settings), (std::vector<SegmentWindow>{{0, 0, 0, 0}}));
    // Two segments whose margins meet make one window.
    EXPECT_EQ(segmentWindows({{10, 100, 9, 101}, {104, 200, 103, 201}}, settings),
              (std::vector<SegmentWindow>{{.start = 8, .end = 202, .fadeIn = 8, .fadeOut = 8}}));
}

}  // namespace
}  // namespace vanisk::extract
