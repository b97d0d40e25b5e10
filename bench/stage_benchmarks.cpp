// Each frame stage alone on the 300 x 100 logo of the run cases, at 1080p:
// what a frame spends where. The stage's data stays in the cache from call
// to call, so these times are the stages' own, apart from the frame copy.
#include <benchmark/benchmark.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "filter/filter_instance.h"
#include "stages/kernels/kernel_tables.h"
#include "logo_fixture.h"
#include "plugin/editor_frames.h"
#include "plugin/linked_core.h"
#include "stages/budgeted_blur.h"
#include "stages/colour_correction.h"
#include "stages/fill_reuse.h"
#include "stages/final_blend.h"
#include "stages/interpolation_passes.h"
#include "stages/noise.h"
#include "stages/rectangle_blur.h"
#include "stages/scene_change.h"

namespace vanisk::bench {

namespace {

// A started instance that has run one frame (a scene change) and a second
// one of another picture, with the rectangle of its destination frame.
struct StartedStage {
    StartedBenchmarkLogo logo;
    cli::HostInstance& host = logo.host;
    std::vector<uint32_t> source = detailedFrame(kFrameWidth, kFrameHeight, 1);
    std::vector<uint32_t> destination = std::vector<uint32_t>(source.size());
    FrameRecord frame{};
    FilterInstance* instance = nullptr;

    bool start() {
        if (!logo.start()) return false;
        const std::vector<uint32_t> first = detailedFrame(kFrameWidth, kFrameHeight, 0);
        host.run(first.data(), destination.data(), 0);
        host.run(source.data(), destination.data(), 1);
        instance = static_cast<FilterInstance*>(host.record());
        // The editor's layout, as the start measured its offsets for.
        frame = cli::editorFrameRecord(kFrameWidth, kFrameHeight);
        frame.rows = destination.data();
        return true;
    }

    LogoRectangle rectangle() const { return logoRectangleIn(*instance, frame); }
};

void runStage(benchmark::State& state, const std::function<void(StartedStage&)>& stage) {
    StartedStage s;
    if (!s.start()) {
        state.SkipWithError("the start failed");
        return;
    }
    for (auto _ : state) {
        stage(s);
        benchmark::ClobberMemory();
    }
}

void resetPassState(FilterInstance& instance) {
    std::memcpy(instance.passState, instance.keepMask,
                static_cast<std::size_t>(instance.maskWidth) * instance.maskHeight * sizeof(int32_t));
}

void colourCorrection(benchmark::State& state) {
    runStage(state,
             [](StartedStage& s) { correctColours(*s.instance, s.rectangle(), activeKernelTables().correction); });
}

void sceneMeasurement(benchmark::State& state) {
    runStage(state, [](StartedStage& s) {
        benchmark::DoNotOptimize(measureSceneChange(*s.instance, s.rectangle(), activeKernelTables().scene));
    });
}

void interpolationPasses(benchmark::State& state) {
    runStage(state, [](StartedStage& s) {
        std::memcpy(s.destination.data(), s.source.data(), s.source.size() * 0);  // the passes rebuild in place
        resetPassState(*s.instance);
        runInterpolationPasses(*s.instance, s.rectangle(), kVerticalWeight, nullptr, activeKernelTables().passes);
    });
}

void reusedFillBlur(benchmark::State& state) {
    runStage(state, [](StartedStage& s) {
        blurByRuns(s.rectangle(), s.instance->blurWorkA, s.instance->blurWorkB, reuseFillBlurRuns(*s.instance),
                   activeKernelTables().blur);
    });
}

void rebuiltFillBlur(benchmark::State& state) {
    runStage(state, [](StartedStage& s) {
        resetPassState(*s.instance);
        runInterpolationPasses(*s.instance, s.rectangle(), kVerticalWeight, nullptr, activeKernelTables().passes);
        mapBlurBudgets(*s.instance);
        budgetedBlur(s.rectangle(), s.instance->blurWorkA, s.instance->blurWorkB, s.instance->frameBlurRuns,
                     s.instance->passState, fillBlurIterations(*s.instance), activeKernelTables().blur);
    });
}

void finalBlend(benchmark::State& state) {
    runStage(state, [](StartedStage& s) {
        applyFinalBlend(*s.instance, s.rectangle(), s.rectangle(), s.instance->alpha / 255.0);
    });
}

// The blend as a run with correction tables does it: the corrected colours
// looked up from the source as the masked pixels are blended.
void correctingBlend(benchmark::State& state) {
    runStage(state, [](StartedStage& s) {
        FrameRecord source = s.frame;
        source.rows = s.source.data();
        applyCorrectingBlend(*s.instance, s.rectangle(), logoRectangleIn(*s.instance, source),
                             s.instance->alpha / 255.0);
    });
}

void rectangleBlur(benchmark::State& state) {
    runStage(state, [](StartedStage& s) { applyRectangleBlur(*s.instance, s.rectangle(), activeKernelTables().blur); });
}

void noise(benchmark::State& state) {
    runStage(state, [](StartedStage& s) { addNoise(*s.instance, s.rectangle(), activeKernelTables().noise); });
}

}  // namespace

BENCHMARK(colourCorrection)->Name("stage/colour_correction")->Unit(benchmark::kMicrosecond);
BENCHMARK(sceneMeasurement)->Name("stage/scene_measurement")->Unit(benchmark::kMicrosecond);
BENCHMARK(interpolationPasses)->Name("stage/interpolation_passes")->Unit(benchmark::kMicrosecond);
BENCHMARK(reusedFillBlur)->Name("stage/fill_blur_reused")->Unit(benchmark::kMicrosecond);
BENCHMARK(rebuiltFillBlur)->Name("stage/passes_and_fill_blur_rebuilt")->Unit(benchmark::kMicrosecond);
BENCHMARK(finalBlend)->Name("stage/final_blend")->Unit(benchmark::kMicrosecond);
BENCHMARK(correctingBlend)->Name("stage/correcting_blend")->Unit(benchmark::kMicrosecond);
BENCHMARK(rectangleBlur)->Name("stage/rectangle_blur")->Unit(benchmark::kMicrosecond);
BENCHMARK(noise)->Name("stage/noise")->Unit(benchmark::kMicrosecond);

}  // namespace vanisk::bench
