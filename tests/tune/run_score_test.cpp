#include "tune/run_score.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vanisk::tune {
namespace {

CropRun oneGreyPixelRun(std::vector<uint32_t> greys, std::vector<int> runStarts = {}) {
    CropRun run;
    run.width = 1;
    run.height = 1;
    run.frameCount = static_cast<int>(greys.size());
    // The same grey goes into all three channels, hence the factor 3 in the expected sums.
    for (uint32_t grey : greys) run.pixels.push_back(grey * 0x010101u);
    run.runStarts = std::move(runStarts);
    return run;
}

TEST(RunScore, LeadInFramesAreNotScoredAndFlickerStaysInsideRuns) {
    // Two runs: frames 0-2 and 3-5; frames 0 and 3 lead in.
    const CropRun clean = oneGreyPixelRun({100, 100, 110, 50, 60, 60}, {3});
    // The lead-in frames are wrong by 100 and 50 levels, so counting either would be plain in the
    // sums.
    const CropRun filtered = oneGreyPixelRun({0, 102, 110, 0, 57, 61}, {3});
    const RunScore score = scoreRun(filtered, clean);
    // Errors 2, 0, 3, 1 in three channels each.
    EXPECT_EQ(score.samples, 12u);
    EXPECT_EQ(score.squaredError, 3 * (4 + 0 + 9 + 1));
    // Changes within runs: frame 2 (8 against 10) and frame 5 (4 against 0).
    EXPECT_EQ(score.flickerSamples, 6u);
    EXPECT_EQ(score.flickerError, 3 * (4 + 16));
    EXPECT_DOUBLE_EQ(psnrOf(score), 10 * std::log10(255.0 * 255.0 / (14.0 / 4)));
    EXPECT_DOUBLE_EQ(flickerOf(score), std::sqrt(10.0));
}

TEST(RunScore, AFrameAtATimeGivesTheRunsSums) {
    // One run, as the motion trial scores it: frame 0 leads in.
    const CropRun clean = oneGreyPixelRun({100, 100, 110, 50, 60});
    const CropRun filtered = oneGreyPixelRun({0, 102, 110, 0, 57});
    RunScorer scorer(1);
    for (int f = 0; f < clean.frameCount; ++f) scorer.add(filtered.frame(f), clean.frame(f));
    const RunScore whole = scoreRun(filtered, clean);
    EXPECT_EQ(scorer.score().samples, 12u);
    EXPECT_EQ(scorer.score().squaredError, whole.squaredError);
    EXPECT_EQ(scorer.score().flickerSamples, 9u);
    EXPECT_EQ(scorer.score().flickerError, whole.flickerError);
    EXPECT_EQ(whole.flickerError, 3 * (4 + 2500 + 2209));  // changes -2, -50 and 47 beside the clean ones
}

TEST(RunScore, APerfectResultHasAFiniteCeiling) {
    const CropRun clean = oneGreyPixelRun({1, 2, 3});
    // Zero error would make the logarithm infinite; 100 dB stands in for it.
    EXPECT_EQ(psnrOf(scoreRun(clean, clean)), 100.0);
    EXPECT_EQ(flickerOf(scoreRun(clean, clean)), 0.0);
}

}  // namespace
}  // namespace vanisk::tune
