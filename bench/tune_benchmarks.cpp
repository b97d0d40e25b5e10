// The cost of measuring one candidate of the tuning: the filter, through the
// plug-in as `vanisk tune` runs it, over the pasted sequences of four places
// beside a 300x100 logo in 720p frames, eight runs of eight frames each.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "app/set_logo_model.h"
#include "logo_fixture.h"
#include "plugin/linked_core.h"
#include "plugin/plugin_host.h"
#include "plugin/tune_evaluator.h"
#include "tune/logo_paste.h"
#include "tune/tune_samples.h"

namespace vanisk::bench {

namespace {

constexpr int kFrameWidth = 1280;
constexpr int kFrameHeight = 720;
// Each place's sequence is 8 × 8 = 64 frames. The registered case names spell this out as 4x64, so
// they must change along with these two constants.
constexpr int kRuns = 8;
constexpr int kRunLength = 8;

// Only the evaluator's calls are timed: the logo set, its model, the samples and the pasting are
// prepared once before the loop. One iteration takes the candidate over the sequences of all
// places, so the reported time is per candidate, not per frame.
void measureOneCandidate(benchmark::State& state, const tune::TuneSettings& candidate) {
    test::TempFolder folder;
    const std::string set = writeEllipseLogoSet(folder, 300, 100);
    // Static, so the cases share one module, while the folder and logo set are made anew for each
    // call.
    static cli::PluginModule plugin(cli::linkedPluginEntryPoints());
    cli::SettingsOptions settings;
    // The 300 pixel wide logo ends at x = 1240, 40 short of the frame's right edge.
    settings.settings = {{"--logo", set}, {"--x", "940"}, {"--y", "30"}};
    const tune::LogoModel logo = cli::logoModelOfSettings(plugin, settings, kFrameWidth, kFrameHeight);
    tune::TuneSamples samples = tune::startSamples(logo, kFrameWidth, kFrameHeight, 4);
    for (int run = 0; run < kRuns; ++run) {
        // Two pictures a run, so the fill is rebuilt and reused.
        const std::vector<uint32_t> first = detailedFrame(kFrameWidth, kFrameHeight, 2 * run);
        const std::vector<uint32_t> second = detailedFrame(kFrameWidth, kFrameHeight, 2 * run + 1);
        std::vector<tune::FrameView> views;
        for (int f = 0; f < kRunLength; ++f) {
            tune::FrameView view;
            // Frames 0 to 3 show the first picture and 4 to 7 the second. The views only point
            // into these two vectors, which last until the end of this run's turn.
            view.pixels = reinterpret_cast<const uint8_t*>((f < kRunLength / 2 ? first : second).data());
            view.width = kFrameWidth;
            view.height = kFrameHeight;
            // In bytes, as the pixels are addressed through a byte pointer: 1280 × 4 = 5120.
            view.stride = kFrameWidth * 4;
            views.push_back(view);
        }
        tune::addSampleRun(samples, views);
    }
    std::vector<tune::CropRun> pasted(samples.places.size());
    for (std::size_t p = 0; p < samples.places.size(); ++p) {
        // The runs are joined in order before the logo is pasted over the whole sequence.
        for (const tune::CropRun& run : samples.placeRuns[p]) pasted[p].appendRun(run);
        tune::pasteLogo(logo, pasted[p]);
    }
    const tune::Evaluator evaluate = cli::pluginEvaluator(plugin, settings, set);
    // One output serves every sequence; refitting it is part of the timed work.
    tune::CropRun output;
    for (auto _ : state) {
        for (const tune::CropRun& sequence : pasted) {
            output.resizeLike(sequence);
            evaluate(candidate, sequence, output);
        }
        benchmark::ClobberMemory();
    }
    // With four places this is 4 × 64 = 256 frames per iteration.
    state.counters["frames"] = static_cast<double>(pasted.size() * kRuns * kRunLength);
}

void candidateDefaults(benchmark::State& state) { measureOneCandidate(state, tune::kBuiltInSettings); }

void candidateCorrectionOnly(benchmark::State& state) {
    tune::TuneSettings settings;
    settings[tune::kAlpha] = 255;
    settings[tune::kRectangleBlur] = 0;
    measureOneCandidate(state, settings);
}

void candidateLongBlur(benchmark::State& state) {
    tune::TuneSettings settings;
    // The index is looked up from the filter's field, so it does not depend on the order of the
    // settings.
    settings[tune::searchedIndex(&FilterInstance::b3)] = 255;
    measureOneCandidate(state, settings);
}

}  // namespace

BENCHMARK(candidateDefaults)->Name("tune/candidate_defaults_300x100_4x64")->Unit(benchmark::kMillisecond);
BENCHMARK(candidateCorrectionOnly)->Name("tune/candidate_alpha_255_300x100_4x64")->Unit(benchmark::kMillisecond);
BENCHMARK(candidateLongBlur)->Name("tune/candidate_b3_255_300x100_4x64")->Unit(benchmark::kMillisecond);

}  // namespace vanisk::bench
