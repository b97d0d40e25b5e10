// vanisk-bench cases for the extraction: both passes and the fit over 300
// sampled 1080p frames, and the first pass alone.
#include <benchmark/benchmark.h>

#include "extract/extraction.h"
#include "extract/support/benchmark_frames.h"

namespace {

using namespace vanisk::extract;

const test::BenchmarkFrames& benchmarkFrames() {
    // Built on the first call and then shared by both cases. Each case fetches the frames before
    // its timing loop, so building them is not part of the measured time.
    static const test::BenchmarkFrames frames = test::makeBenchmarkFrames();
    return frames;
}

void extractFrom300Frames(benchmark::State& state) {
    const test::BenchmarkFrames& frames = benchmarkFrames();
    for (auto _ : state) {
        ExtractionResult result = extractLogo(1920, 1080, test::benchmarkPass(frames, 300));
        // A failure marks the case as an error carrying the extraction's reason, so a time for a
        // failed run does not pass as a result.
        if (result.failure != ExtractionFailure::None) state.SkipWithError(result.reason.c_str());
        benchmark::DoNotOptimize(result);
    }
}

void searchFrom300Frames(benchmark::State& state) {
    const test::BenchmarkFrames& frames = benchmarkFrames();
    for (auto _ : state) {
        // The search gathers state from frame to frame, so each iteration needs a new one, fed
        // completely before it is finished.
        LogoSearch search = beginLogoSearch(1920, 1080);
        test::benchmarkPass(frames, 300)([&](const FrameView& frame) { addSearchFrame(search, frame); });
        SearchOutcome outcome = finishLogoSearch(search);
        benchmark::DoNotOptimize(outcome);
    }
}

}  // namespace

BENCHMARK(extractFrom300Frames)->Name("extract/300_frames_1080p")->Unit(benchmark::kMillisecond);
BENCHMARK(searchFrom300Frames)->Name("extract/search_300_frames_1080p")->Unit(benchmark::kMillisecond);
