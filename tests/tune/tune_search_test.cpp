// The search with a fake evaluator whose error grows with the distance of
// the settings from a hidden best: where it lands, what it costs, that the
// figures never depend on the threads, and that the time cap holds.
#include "tune/tune.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace vanisk::tune {
namespace {

constexpr int kFrameWidth = 240;
constexpr int kFrameHeight = 120;
constexpr PixelRect kLogo{188, 6, 48, 24};
constexpr uint32_t kGrey = 0x808080;

// Flat grey frames and a translucent white block as the logo: the clean
// crops at every place are grey, whatever the evaluator gets.
TuneSamples greySamples(PixelRect logoRect = kLogo, int frameWidth = kFrameWidth, int frameHeight = kFrameHeight,
                        float opacity = 0.5f) {
    LogoModel logo;
    logo.rect = logoRect;
    const std::size_t pixels = static_cast<std::size_t>(logoRect.width) * static_cast<std::size_t>(logoRect.height);
    logo.opacity.assign(pixels * 3, 0.0f);
    logo.colour.assign(pixels * 3, 255.0f);
    logo.mask.assign(pixels, 0);
    for (int row = 4; row < logoRect.height - 4; ++row) {
        for (int column = 4; column < logoRect.width - 4; ++column) {
            const std::size_t k = static_cast<std::size_t>(row) * static_cast<std::size_t>(logoRect.width) + column;
            logo.mask[k] = 1;
            for (int c = 0; c < 3; ++c) logo.opacity[k * 3 + c] = opacity;
        }
    }
    static const std::vector<uint32_t> frame(static_cast<std::size_t>(kFrameWidth) * kFrameHeight, kGrey);
    TuneSamples samples = startSamples(logo, frameWidth, frameHeight, 4);
    for (int run = 0; run < 3; ++run) {
        std::vector<FrameView> views;
        for (int f = 0; f < 4; ++f) {
            FrameView view;
            view.pixels = reinterpret_cast<const uint8_t*>(frame.data());
            view.width = frameWidth;
            view.height = frameHeight;
            view.stride = static_cast<ptrdiff_t>(kFrameWidth) * 4;
            view.number = run * 100 + f;
            views.push_back(view);
        }
        EXPECT_EQ(addSampleRun(samples, views), "");
    }
    return samples;
}

constexpr TuneSettings kHiddenBest{{200, 3, 9, 36, 22, 14, 33, 52}};

// The evaluator's error: a fraction of the pixels one level off, growing
// with the settings' distance from the best, so the PSNR falls steadily.
struct FakeEvaluator {
    TuneSettings best = kHiddenBest;
    std::atomic<int>* calls = nullptr;
    int sleepMilliseconds = 0;
    double floorFraction = 0;  // of the pixels off even at the best

    void operator()(const TuneSettings& settings, const CropRun& input, CropRun& output) const {
        if (calls != nullptr) ++*calls;
        if (sleepMilliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(sleepMilliseconds));
        double distance = 0;
        for (std::size_t k = 0; k < kSearchedCount; ++k) distance += std::abs(settings[k] - best[k]) / 100.0;
        const double fraction = std::min(1.0, floorFraction + distance / 8);
        const std::size_t pixels = input.framePixels();
        const auto off = static_cast<std::size_t>(fraction * static_cast<double>(pixels));
        for (int f = 0; f < input.frameCount; ++f) {
            for (std::size_t k = 0; k < pixels; ++k) output.frame(f)[k] = k < off ? kGrey + 0x010101 : kGrey;
        }
    }
};

TEST(TuneSearch, FindsTheBestWithoutAGrid) {
    const TuneSamples samples = greySamples();
    ASSERT_EQ(samples.places.size(), 4u);
    std::atomic<int> calls{0};
    TuneOptions options;
    options.threads = 4;
    // The hidden best lies far from the defaults in all eight settings, a
    // longer way than a real logo's: 231 settings from the best coarse
    // candidate, 425 with the search from the other rectangle blur's best,
    // against the budget's 200.
    options.budget = 500;
    const TuneResult result = tuneSettings(samples, FakeEvaluator{kHiddenBest, &calls}, options);
    ASSERT_TRUE(result.measured);
    EXPECT_EQ(settingsFlags(result.chosen), settingsFlags(kHiddenBest));
    EXPECT_EQ(result.chosenScore.psnr, 100.0);
    EXPECT_LT(result.defaultsScore.psnr, result.chosenScore.psnr);
    EXPECT_FALSE(result.stoppedByTime);
    EXPECT_TRUE(result.notes.empty());
    // Every candidate ran once on each place; a grid of only four values per
    // setting would take 65536 candidates.
    EXPECT_EQ(calls.load(), result.candidates * 4);
    EXPECT_LT(result.candidates, 500);
    EXPECT_EQ(result.scoredFrames, 9);
}

// Over a nearly opaque logo a strength above 128 needs a clear win on the
// places (1 dB over the best weaker one); a translucent logo takes the best.
TEST(TuneSearch, ANearlyOpaqueLogoGetsAHighStrengthOnlyForAClearWin) {
    struct Case {
        const char* name;
        float opacity;
        int32_t bestAlpha;
        double floorFraction;  // sets how far the best stands above the others in dB
        bool weakerChosen;
    };
    const Case cases[] = {
        {"opaque, narrow win", 0.95f, 160, 0.5, true},
        {"opaque, clear win", 0.95f, 255, 0.02, false},
        {"translucent, narrow win", 0.5f, 160, 0.5, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TuneSettings best = kHiddenBest;
        best[kAlpha] = c.bestAlpha;
        TuneOptions options;
        options.threads = 3;
        FakeEvaluator evaluator{best};
        evaluator.floorFraction = c.floorFraction;
        const TuneResult result =
            tuneSettings(greySamples(kLogo, kFrameWidth, kFrameHeight, c.opacity), evaluator, options);
        ASSERT_TRUE(result.measured);
        if (c.weakerChosen) {
            EXPECT_LE(result.chosen[kAlpha], 128);
            ASSERT_EQ(result.notes.size(), 1u);
            EXPECT_NE(result.notes[0].find("nearly opaque (mean opacity 0.95)"), std::string::npos) << result.notes[0];
        } else {
            EXPECT_EQ(result.chosen[kAlpha], c.bestAlpha);
            EXPECT_TRUE(result.notes.empty());
        }
    }
}

TEST(TuneSearch, NeverChoosesWorseThanTheDefaults) {
    const TuneResult result = tuneSettings(greySamples(), FakeEvaluator{kBuiltInSettings}, TuneOptions{});
    EXPECT_EQ(result.chosen, kBuiltInSettings);
    EXPECT_EQ(result.chosenScore.psnr, result.defaultsScore.psnr);
}

// Two neighbourhoods: one around strength 192 with rectangle blur 10, which
// leads after the coarse stage but ends short of perfect, and a better one
// around strength 64 without blur that the coarse stage sees only from afar
// (its blur budget far from the built-in value). A pattern search from the
// coarse leader alone stays in the first; the search from the best unblurred
// coarse candidate finds the second.
struct TwoNeighbourhoods {
    static constexpr TuneSettings kFar{{64, 0, 37, 100, 10, 10, 25, 40}};

    void operator()(const TuneSettings& settings, const CropRun& input, CropRun& output) const {
        const double near = 0.1 + std::abs(settings[kAlpha] - 192) / 800.0 +
                            std::abs(settings[kRectangleBlur] - 10) / 40.0;
        double far = 0;
        for (std::size_t k = 0; k < kSearchedCount; ++k) far += std::abs(settings[k] - kFar[k]) / 500.0;
        const double fraction = std::min({1.0, near, far});
        const std::size_t pixels = input.framePixels();
        const auto off = static_cast<std::size_t>(fraction * static_cast<double>(pixels));
        for (int f = 0; f < input.frameCount; ++f) {
            for (std::size_t k = 0; k < pixels; ++k) output.frame(f)[k] = k < off ? kGrey + 0x010101 : kGrey;
        }
    }
};

TEST(TuneSearch, TheSearchAlsoStartsFromTheOtherRectangleBlur) {
    TuneOptions options;
    options.threads = 3;
    const TuneResult result = tuneSettings(greySamples(), TwoNeighbourhoods{}, options);
    ASSERT_TRUE(result.measured);
    EXPECT_FALSE(result.budgetSpent);
    EXPECT_EQ(settingsFlags(result.chosen), settingsFlags(TwoNeighbourhoods::kFar));
    EXPECT_EQ(result.chosenScore.psnr, 100.0);

    // With a budget that ends the search within the first neighbourhood's
    // search, the second is never reached.
    options.budget = 40;
    const TuneResult short_ = tuneSettings(greySamples(), TwoNeighbourhoods{}, options);
    EXPECT_TRUE(short_.budgetSpent);
    EXPECT_EQ(short_.chosen[kAlpha], 192);
    EXPECT_EQ(short_.chosen[kRectangleBlur], 10);
    EXPECT_LT(short_.chosenScore.psnr, 60.0);
}

TEST(TuneSearch, TheSameProposalOnAnyNumberOfThreads) {
    const TuneSamples samples = greySamples();
    TuneOptions options;
    options.threads = 1;
    const TuneResult one = tuneSettings(samples, FakeEvaluator{}, options);
    options.threads = 5;
    const TuneResult five = tuneSettings(samples, FakeEvaluator{}, options);
    EXPECT_EQ(one.chosen, five.chosen);
    EXPECT_EQ(one.chosenScore.psnr, five.chosenScore.psnr);
    EXPECT_EQ(one.defaultsScore.psnr, five.defaultsScore.psnr);
    EXPECT_EQ(one.candidates, five.candidates);
    EXPECT_EQ(one.rounds, five.rounds);
}

// The progress reports count up to the settings measured, show the best so
// far, and change nothing of the result, on one thread or several.
TEST(TuneSearch, ProgressCountsUpAndChangesNothing) {
    const TuneSamples samples = greySamples();
    for (int threads : {1, 5}) {
        TuneOptions options;
        options.threads = threads;
        const TuneResult plain = tuneSettings(samples, FakeEvaluator{kHiddenBest}, options);
        std::vector<TuneProgress> reports;
        options.progress = [&](const TuneProgress& progress) { reports.push_back(progress); };
        const TuneResult reported = tuneSettings(samples, FakeEvaluator{kHiddenBest}, options);
        EXPECT_EQ(reported.chosen, plain.chosen);
        EXPECT_EQ(reported.candidates, plain.candidates);
        ASSERT_EQ(reports.size(), static_cast<std::size_t>(plain.candidates) * samples.places.size());
        for (std::size_t k = 1; k < reports.size(); ++k) {
            EXPECT_GE(reports[k].settingsMeasured, reports[k - 1].settingsMeasured);
            EXPECT_GE(reports[k].bestPsnr, reports[k - 1].bestPsnr);
        }
        EXPECT_EQ(reports.back().settingsMeasured, plain.candidates);
        EXPECT_EQ(reports.front().budget, options.budget);
    }
}

// A budget below what the search would take ends it after exactly that many
// settings, the same ones on any number of threads however fast each runs.
TEST(TuneSearch, TheBudgetEndsTheSearchAlikeOnAnyNumberOfThreads) {
    const TuneSamples samples = greySamples();
    TuneOptions options;
    options.threads = 4;
    options.budget = 500;
    const TuneResult unbounded = tuneSettings(samples, FakeEvaluator{}, options);
    ASSERT_FALSE(unbounded.budgetSpent);
    // Ends inside a round of the first fine search (the second one takes
    // nearly half of the unbounded search's settings).
    options.budget = unbounded.candidates / 4 + 3;
    std::vector<TuneResult> results;
    for (int threads : {1, 3, 7}) {
        options.threads = threads;
        // One call in three sleeps: the threads finish their jobs in an order
        // that differs from run to run.
        std::atomic<int> calls{0};
        FakeEvaluator evaluator{kHiddenBest};
        const Evaluator uneven = [&](const TuneSettings& settings, const CropRun& input, CropRun& output) {
            if (++calls % 3 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            evaluator(settings, input, output);
        };
        results.push_back(tuneSettings(samples, uneven, options));
        EXPECT_EQ(calls.load(), options.budget * 4);
    }
    for (const TuneResult& result : results) {
        EXPECT_TRUE(result.budgetSpent);
        EXPECT_FALSE(result.stoppedByTime);
        EXPECT_TRUE(result.notes.empty());
        EXPECT_EQ(result.candidates, options.budget);
        EXPECT_EQ(result.chosen, results[0].chosen);
        EXPECT_EQ(result.chosenScore.psnr, results[0].chosenScore.psnr);
        EXPECT_EQ(result.chosenScore.flicker, results[0].chosenScore.flicker);
        EXPECT_EQ(result.rounds, results[0].rounds);
    }
    EXPECT_NE(results[0].chosen, unbounded.chosen);
    EXPECT_LT(results[0].chosenScore.psnr, unbounded.chosenScore.psnr);

    // The defaults and the proposal are measured even with no budget.
    options.budget = 0;
    options.proposal[kAlpha] = 230;
    const TuneResult none = tuneSettings(samples, FakeEvaluator{}, options);
    EXPECT_EQ(none.candidates, 2);
    EXPECT_TRUE(none.budgetSpent);
    EXPECT_EQ(none.rounds, 0);
}

// Only a runaway search meets the time cap, and says so.
TEST(TuneSearch, TheTimeCapHolds) {
    std::atomic<int> calls{0};
    TuneOptions options;
    options.threads = 2;
    options.seconds = 0.3;
    const auto started = std::chrono::steady_clock::now();
    const TuneResult result = tuneSettings(greySamples(), FakeEvaluator{kHiddenBest, &calls, 10}, options);
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_TRUE(result.stoppedByTime);
    ASSERT_TRUE(result.measured);
    // Past the cap, each thread finishes at most the job it holds (10 ms);
    // the margin allows for a busy machine.
    EXPECT_LT(elapsed, options.seconds + 0.5);
    EXPECT_LT(result.seconds, options.seconds + 0.5);
    EXPECT_GE(result.chosenScore.psnr, result.defaultsScore.psnr);
    EXPECT_LT(calls.load(), 2 * 4 * 40);
    ASSERT_EQ(result.notes.size(), 1u);
    EXPECT_NE(result.notes[0].find("ran into the time cap of 0.3 s after "), std::string::npos) << result.notes[0];
    EXPECT_NE(result.notes[0].find("depend on this machine's speed"), std::string::npos) << result.notes[0];
}

TEST(TuneSearch, NoRoomForPlacesLeavesTheProposalUnmeasured) {
    std::atomic<int> calls{0};
    TuneOptions options;
    options.proposal[kAlpha] = 230;
    const TuneSamples samples = greySamples(PixelRect{2, 2, 48, 24}, 52, 28);
    const TuneResult result = tuneSettings(samples, FakeEvaluator{kHiddenBest, &calls}, options);
    EXPECT_FALSE(result.measured);
    EXPECT_EQ(result.chosen, options.proposal);
    EXPECT_EQ(calls.load(), 0);
    ASSERT_EQ(result.notes.size(), 1u);
    EXPECT_EQ(result.notes[0],
              "no room to paste the logo beside itself in a 52x28 frame: the settings are the rule-based proposal, "
              "unmeasured");
}

TEST(TuneSearch, AnEvaluatorFailureReachesTheCaller) {
    const Evaluator failing = [](const TuneSettings&, const CropRun&, CropRun&) {
        throw std::runtime_error("start failed: no bitmap");
    };
    TuneOptions options;
    options.threads = 3;
    EXPECT_THROW(tuneSettings(greySamples(), failing, options), std::runtime_error);
}

TEST(TuneSearch, ViewsThatMissAPlaceAreRefused) {
    TuneSamples samples = greySamples();
    // The logo's area is its rectangle grown by three pixels.
    const std::vector<uint32_t> frame(static_cast<std::size_t>(55) * 31, kGrey);
    FrameView view;
    view.pixels = reinterpret_cast<const uint8_t*>(frame.data());
    view.width = 55;
    view.height = 31;
    view.stride = 55 * 4;
    view.originX = 185;
    view.originY = 3;
    EXPECT_EQ(addSampleRun(samples, {view, view}), "a sampled frame does not cover a paste place");
    view.originX = 186;
    EXPECT_EQ(addSampleRun(samples, {view, view}), "a sampled frame does not cover the logo's area");
    EXPECT_EQ(addSampleRun(samples, {view}), "a sampled run has fewer than two frames");
}

}  // namespace
}  // namespace vanisk::tune
