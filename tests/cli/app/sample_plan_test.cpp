// Where `vanisk extract` samples a clip: evenly spaced frames in one go
// where that is cheap, runs of consecutive frames from seeks on a long
// video, so that the frames decoded stay bounded whatever the length.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "app/extract_input.h"

namespace vanisk::cli {
namespace {

struct PlanCase {
    const char* name;
    int64_t frames;            // in the clip, 0 unknown
    int64_t linearReadFrames;  // the clip's
    int64_t samples;
    std::vector<SampleStretch> expected;
};

void PrintTo(const PlanCase& plan, std::ostream* out) { *out << plan.name; }

class SamplePlan : public testing::TestWithParam<PlanCase> {};

TEST_P(SamplePlan, StretchesAsExpected) {
    SampledClip clip;
    clip.frames = GetParam().frames;
    clip.linearReadFrames = GetParam().linearReadFrames;
    const std::vector<SampleStretch> plan = planSamples(clip, GetParam().samples);
    ASSERT_EQ(plan.size(), GetParam().expected.size());
    for (std::size_t i = 0; i < plan.size(); ++i) {
        EXPECT_EQ(plan[i].first, GetParam().expected[i].first) << i;
        EXPECT_EQ(plan[i].count, GetParam().expected[i].count) << i;
        EXPECT_EQ(plan[i].step, GetParam().expected[i].step) << i;
    }
}

constexpr int64_t kAnyFrame = INT64_MAX;

INSTANTIATE_TEST_SUITE_P(
    Clips, SamplePlan,
    testing::Values(PlanCase{"all_frames_of_a_short_clip", 240, 2400, 500, {{0, 240, 1}}},
                    PlanCase{"every_third_frame", 240, 2400, 100, {{0, 80, 3}}},
                    PlanCase{"unknown_length_from_the_start", 0, 2400, 500, {{0, 500, 1}}},
                    PlanCase{"raw_file_spread_evenly", 180000, kAnyFrame, 500, {{0, 500, 360}}},
                    PlanCase{"few_samples_need_no_runs", 180000, 2400, 16, {{0, 16, 11250}}},
                    PlanCase{"long_video_in_runs",
                             3200,
                             2400,
                             40,
                             {{98, 2, 1}, {298, 3, 1}, {498, 2, 1}, {698, 3, 1}, {898, 2, 1}, {1098, 3, 1},
                              {1298, 2, 1}, {1498, 3, 1}, {1698, 2, 1}, {1898, 3, 1}, {2098, 2, 1}, {2298, 3, 1},
                              {2498, 2, 1}, {2698, 3, 1}, {2898, 2, 1}, {3098, 3, 1}}}),
    [](const testing::TestParamInfo<PlanCase>& plan) { return std::string(plan.param.name); });

// However long the video, the samples come in the same number of runs of
// the same length: what is decoded does not grow with the clip.
TEST(SamplePlan, RunsDoNotGrowWithTheLength) {
    for (const int64_t frames : {int64_t{10 * 60 * 25}, int64_t{2 * 3600 * 25}, int64_t{12 * 3600 * 25}}) {
        SampledClip clip;
        clip.frames = frames;
        clip.linearReadFrames = 2400;
        const std::vector<SampleStretch> plan = planSamples(clip, 500);
        ASSERT_EQ(plan.size(), static_cast<std::size_t>(kSampleStretches)) << frames;
        int64_t sampled = 0;
        for (const SampleStretch& stretch : plan) {
            EXPECT_EQ(stretch.step, 1);
            EXPECT_LE(stretch.count, 32);
            EXPECT_LE(stretch.first + stretch.count, frames);
            sampled += stretch.count;
        }
        EXPECT_EQ(sampled, 500) << frames;
        EXPECT_GE(plan.back().first, frames * 15 / 16) << "the runs reach the clip's end";
    }
}

}  // namespace
}  // namespace vanisk::cli
