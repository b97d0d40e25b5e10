// The tuning with the real plug-in, run in-process as `vanisk run` runs it,
// on generated clips whose clean picture is known everywhere, the real
// logo's area included.
#include <gtest/gtest.h>

#include <cstdio>

#include "generated_clip.h"
#include "plugin/linked_core.h"
#include "plugin/plugin_host.h"
#include "plugin/tune_evaluator.h"
#include "support/test_support.h"
#include "tune/run_score.h"
#include "tune/tune.h"

namespace vanisk::tune::test {
namespace {

constexpr int kFrameWidth = 320;
constexpr int kFrameHeight = 180;
constexpr int kFrames = 120;
// Ends at column 300 and row 40 of the 320x180 frame, so most of the picture stays free for the
// four paste places the tuning test expects.
constexpr PixelRect kLogoPlace{236, 12, 64, 28};
constexpr double kCodecNoise = 2.5;
// Short runs over the clip, four of them across a cut.
constexpr int kRunStarts[] = {2, 20, 42, 66, 90, 110};
// The last run starts at frame 110 and covers 110 to 117; with 120 frames, a start above 112 would
// run past the clip's end.
constexpr int kRunLength = 8;

// Built at the first call and kept until the process ends, so one module serves the evaluators of
// all trials and outlives them.
cli::PluginModule& plugin() {
    static cli::PluginModule module(cli::linkedPluginEntryPoints());
    return module;
}

// What one tuning gave, with two figures the search itself never sees: they are measured
// afterwards against the clean picture under the real logo.
struct Trial {
    TuneResult result;
    double realChosen = 0;    // PSNR at the real logo over the whole clip
    double realDefaults = 0;
};

// Filters the logo's rectangle over the whole clip as one crop and scores it against the same crop
// of the clean frames. This is possible only because the clip is generated; the score leaves out a
// run's first frame as lead-in.
double realAreaPsnr(const Evaluator& evaluate, const GeneratedClip& clip, const TuneSettings& settings) {
    const CropRun input = cropRun(clipViews(clip, 0, clip.frames), clip.logoRect);
    const CropRun clean = cropRun(clipViews(clip, 0, clip.frames, true), clip.logoRect);
    CropRun output;
    // The output gets the input's shape before the call; an evaluator fills frames that already
    // exist.
    output.resizeLike(input);
    evaluate(settings, input, output);
    return psnrOf(scoreRun(output, clean));
}

// Goes the whole way from logo to score: clip, bitmaps on disk, logo model, sampled runs, search,
// then the check at the real logo. The clip's arguments are fixed, so two trials of one kind
// differ only in threads and budget.
Trial tuneGeneratedClip(LogoKind kind, int threads, int budget = kCandidateBudget) {
    const KnownLogo logo = makeKnownLogo(kind, kLogoPlace.width, kLogoPlace.height);
    const GeneratedClip clip = makeClip(logo, kLogoPlace, kFrameWidth, kFrameHeight, kFrames, kCodecNoise, 7);
    // Must stay in scope until the last evaluation, because the evaluator hands the bitmap path
    // inside it to the plug-in as --logo.
    vanisk::test::TempFolder folder;
    const BitmapSetPictures set = bitmapSetOf(logo);
    const std::string setPath = writeBitmapSet(folder.path(), "logo_", set);
    LogoModel model;
    // EXPECT rather than ASSERT here and below: a fatal assertion returns without a value, which a
    // function returning Trial cannot do. After a failure the trial therefore runs on.
    EXPECT_EQ(logoFromBitmaps(set, kLogoPlace, model), "");
    TuneSamples samples = startSamples(model, kFrameWidth, kFrameHeight, 4);
    for (int start : kRunStarts) EXPECT_EQ(addSampleRun(samples, clipViews(clip, start, kRunLength)), "");
    const Evaluator evaluate = cli::pluginEvaluator(plugin(), cli::SettingsOptions{}, setPath);
    TuneOptions options;
    options.threads = threads;
    options.budget = budget;
    // No cap to speak of: what is tested is the search, and a cap would make
    // its result depend on how fast the machine is today (a sanitizer build
    // runs several times slower).
    options.seconds = 86400;
    Trial trial;
    trial.result = tuneSettings(samples, evaluate, options);
    trial.realChosen = realAreaPsnr(evaluate, clip, trial.result.chosen);
    trial.realDefaults = realAreaPsnr(evaluate, clip, kBuiltInSettings);
    std::printf("%-34s %s\n  places %.2f dB (defaults %.2f), flicker %.2f (%.2f); real logo %.2f dB (defaults %.2f);"
                " noise %.2f by %s; %d settings, %d rounds, %.2f s\n",
                logoKindName(kind), settingsFlags(trial.result.chosen).c_str(), trial.result.chosenScore.psnr,
                trial.result.defaultsScore.psnr, trial.result.chosenScore.flicker, trial.result.defaultsScore.flicker,
                trial.realChosen, trial.realDefaults, trial.result.noise.sigma[1], trial.result.noise.method.c_str(),
                trial.result.candidates, trial.result.rounds, trial.result.seconds);
    return trial;
}

class TuneRealFilter : public ::testing::TestWithParam<LogoKind> {};

// Both gains are strict, so a search that merely returns the defaults fails. The second shows that
// what wins on the pasted places also wins where the logo really is.
TEST_P(TuneRealFilter, ChosenSettingsBeatTheDefaultsOnThePlacesAndAtTheRealLogo) {
    const Trial trial = tuneGeneratedClip(GetParam(), 4);
    // Fatal, since an unmeasured result carries only the rule-based proposal and its scores would
    // say nothing.
    ASSERT_TRUE(trial.result.measured);
    EXPECT_FALSE(trial.result.stoppedByTime);
    EXPECT_EQ(trial.result.places.size(), 4u);
    EXPECT_GT(trial.result.chosenScore.psnr, trial.result.defaultsScore.psnr);
    EXPECT_GT(trial.realChosen, trial.realDefaults);
}

// The scores are compared exactly, not within a tolerance: a sum whose order followed the threads
// could differ in its last bits and would fail here.
TEST(TuneRealFilterRepeat, TheSameClipGivesTheSameProposalOnAnyNumberOfThreads) {
    const Trial one = tuneGeneratedClip(LogoKind::TranslucentWhiteText, 1);
    const Trial three = tuneGeneratedClip(LogoKind::TranslucentWhiteText, 3);
    EXPECT_EQ(one.result.chosen, three.result.chosen);
    EXPECT_EQ(one.result.chosenScore.psnr, three.result.chosenScore.psnr);
    EXPECT_EQ(one.result.chosenScore.flicker, three.result.chosenScore.flicker);
    EXPECT_EQ(one.result.defaultsScore.psnr, three.result.defaultsScore.psnr);
    EXPECT_EQ(one.result.candidates, three.result.candidates);

    // A budget that ends the search inside a round: the same settings
    // measured, the same choice.
    const Trial cutOne = tuneGeneratedClip(LogoKind::TranslucentWhiteText, 1, 37);
    const Trial cutFour = tuneGeneratedClip(LogoKind::TranslucentWhiteText, 4, 37);
    // Shows that the budget of 37 really cut the search short; otherwise these trials would only
    // repeat the comparison above.
    EXPECT_TRUE(cutOne.result.budgetSpent);
    EXPECT_EQ(cutOne.result.candidates, 37);
    EXPECT_EQ(cutOne.result.chosen, cutFour.result.chosen);
    EXPECT_EQ(cutOne.result.chosenScore.psnr, cutFour.result.chosenScore.psnr);
    EXPECT_EQ(cutOne.result.chosenScore.flicker, cutFour.result.chosenScore.flicker);
    EXPECT_EQ(cutOne.result.candidates, cutFour.result.candidates);
}

// The base's --start 100 and --noise 4 stay in the list, and --start 0 and --noise 0 follow them,
// so the order carries the override. The logo goes to 0,0 because the evaluator works on crops
// that begin at the logo's corner.
TEST(TuneEvaluator, CandidateSettingsComeLastAndTheWindowAndNoiseAreSetAside) {
    cli::SettingsOptions base;
    base.settings = {{"--feather", "3"}, {"--noise", "4"}, {"--start", "100"}};
    TuneSettings candidate;
    candidate[kAlpha] = 200;
    const cli::SettingsOptions options = cli::evaluationSettings(base, "/sets/news0.bmp", candidate);
    std::string text;
    for (const auto& [option, value] : options.settings) text += option + " " + value + " ";
    EXPECT_EQ(text,
              "--feather 3 --noise 4 --start 100 --logo /sets/news0.bmp --x 0 --y 0 --start 0 --end 0 --fade-in 0 "
              "--fade-out 0 --alpha 200 --bb 10 --b2 5 --b3 20 --scene 10 --t1 10 --t2 25 --t3 40 --noise 0 ");
}

// Each kind becomes a test of its own, so a failure with one logo leaves the others to run; a kind
// added here must pass both gains.
INSTANTIATE_TEST_SUITE_P(LogoKinds, TuneRealFilter,
                         ::testing::Values(LogoKind::TranslucentWhiteText, LogoKind::OpaqueEmblem,
                                           LogoKind::BoxUnderText, LogoKind::SaturatedRed, LogoKind::FadingText));

}  // namespace
}  // namespace vanisk::tune::test
