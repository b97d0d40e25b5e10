// The per-frame cost of the filter against the floor every frame pays (a
// plain copy), and the cost of a start. Case names are stable so results can
// be compared over time.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "allocation_counter.h"
#include "settings/config_line.h"
#include "logo_fixture.h"
#include "plugin/linked_core.h"

namespace vanisk::bench {

namespace {

constexpr int kFrameWidth = 1920;
constexpr int kFrameHeight = 1080;

// The built-in defaults (bb 10, b2 5, b3 20, noise 2), alpha below 255, and
// the black and white bitmaps, so correction mode 2.
cli::ConfigArguments benchmarkSettings(const std::string& logoPath, int x, int y) {
    return cli::ConfigArguments{logoPath, {2, 1, x, y, 0, 0, 0, 0, 200, 661800, 332810, 230, 0, 10}};
}

void copyFrame(benchmark::State& state) {
    const std::vector<uint32_t> source = detailedFrame(kFrameWidth, kFrameHeight, 0);
    std::vector<uint32_t> destination(source.size());
    for (auto _ : state) {
        std::memcpy(destination.data(), source.data(), source.size() * 4);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(source.size()) * 4);
}

// Runs the callback on frames that alternate between `variants` pictures:
// one picture means the fill is reused, two different ones mean every frame
// is a scene change.
void runCallback(benchmark::State& state, int variants) {
    test::TempFolder folder;
    const std::string logo = writeEllipseLogoSet(folder, 300, 100);
    cli::PluginModule plugin(cli::linkedPluginEntryPoints());
    cli::HostInstance instance(plugin);
    instance.applyConfig(benchmarkSettings(logo, 1500, 50));
    if (instance.start(kFrameWidth, kFrameHeight) != 0) {
        state.SkipWithError("the start failed");
        return;
    }
    std::vector<std::vector<uint32_t>> frames;
    for (int v = 0; v < variants; ++v) frames.push_back(detailedFrame(kFrameWidth, kFrameHeight, v));
    std::vector<uint32_t> destination(frames[0].size());
    uint32_t frameNumber = 0;
    instance.run(frames[0].data(), destination.data(), frameNumber++);  // the first scene change

    const uint64_t allocationsBefore = allocationCount();
    for (auto _ : state) {
        instance.run(frames[frameNumber % variants].data(), destination.data(), frameNumber);
        ++frameNumber;
        benchmark::ClobberMemory();
    }
    const uint64_t allocated = allocationCount() - allocationsBefore;
    state.counters["allocations"] = static_cast<double>(allocated);
    if (allocated != 0) state.SkipWithError("the run callback allocated memory");
}

void runWithoutSceneChange(benchmark::State& state) { runCallback(state, 1); }
void runWithSceneChange(benchmark::State& state) { runCallback(state, 2); }

void startCallback(benchmark::State& state, int logoWidth, int logoHeight) {
    test::TempFolder folder;
    const std::string logo = writeEllipseLogoSet(folder, logoWidth, logoHeight);
    cli::PluginModule plugin(cli::linkedPluginEntryPoints());
    cli::HostInstance instance(plugin);
    instance.applyConfig(benchmarkSettings(logo, 100, 50));
    for (auto _ : state) {
        if (instance.start(kFrameWidth, kFrameHeight) != 0) {
            state.SkipWithError("the start failed");
            return;
        }
        instance.end();
    }
}

void startSmallLogo(benchmark::State& state) { startCallback(state, 300, 100); }
void startLargeLogo(benchmark::State& state) { startCallback(state, 1000, 300); }

}  // namespace

BENCHMARK(copyFrame)->Name("copy/frame_1080p")->Unit(benchmark::kMicrosecond);
BENCHMARK(runWithoutSceneChange)->Name("run/no_scene_change_1080p")->Unit(benchmark::kMicrosecond);
BENCHMARK(runWithSceneChange)->Name("run/scene_change_1080p")->Unit(benchmark::kMicrosecond);
BENCHMARK(startSmallLogo)->Name("start/logo_300x100")->Unit(benchmark::kMillisecond);
BENCHMARK(startLargeLogo)->Name("start/logo_1000x300")->Unit(benchmark::kMillisecond);

}  // namespace vanisk::bench

BENCHMARK_MAIN();
