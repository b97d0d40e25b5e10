// The per-frame cost of the filter against the floor every frame pays (a
// plain copy), and the cost of a start. Case names are stable so results can
// be compared over time.
//
// Two regimes: warm, where the same buffers come back every call and stay in
// the cache, and a ring of source and destination frames larger than the
// last-level cache, as a real host hands them (a new frame every call). Each
// run case has the copy of its regime as baseline; the scene-change cases
// alternate two pictures, so their warm baseline alternates two sources too.
// The summary at the end gives the ratios of this one run.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "allocation_counter.h"
#include "logo_fixture.h"
#include "filter/run_callback.h"
#include "filter/start_end_callbacks.h"
#include "plugin/editor_frames.h"
#include "plugin/linked_core.h"
#include "plugin/plugin_host.h"
#include "settings/config_line.h"

namespace vanisk::bench {

namespace {

constexpr std::size_t kFramePixels = std::size_t{kFrameWidth} * kFrameHeight;

// Frames of `pictures` alternating variants: variant k % pictures.
std::vector<std::vector<uint32_t>> framesOf(int count, int pictures) {
    std::vector<std::vector<uint32_t>> frames;
    for (int k = 0; k < count; ++k) frames.push_back(detailedFrame(kFrameWidth, kFrameHeight, k % pictures));
    return frames;
}

// Enough source and destination pairs to hold twice the last-level cache,
// from four to eight (the C library's figure can be far off under a
// hypervisor), and an even number so that two alternating pictures make
// every frame of the ring differ from the one before.
int ringPairs() {
    long cache = sysconf(_SC_LEVEL3_CACHE_SIZE);
    if (cache <= 0) cache = 32L << 20;
    const long pairBytes = static_cast<long>(kFramePixels) * 4 * 2;
    long pairs = (2 * cache + pairBytes - 1) / pairBytes;
    if (pairs < 4) pairs = 4;
    if (pairs > 8) pairs = 8;
    return static_cast<int>(pairs + pairs % 2);
}

void copyFrames(benchmark::State& state, const std::vector<std::vector<uint32_t>>& sources,
                std::vector<std::vector<uint32_t>>& destinations) {
    std::size_t next = 0;
    for (auto _ : state) {
        std::memcpy(destinations[next % destinations.size()].data(), sources[next % sources.size()].data(),
                    kFramePixels * 4);
        ++next;
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kFramePixels) * 4);
}

void copyFrame(benchmark::State& state) {
    const auto sources = framesOf(1, 1);
    std::vector<std::vector<uint32_t>> destinations(1, std::vector<uint32_t>(kFramePixels));
    copyFrames(state, sources, destinations);
}

void copyTwoSources(benchmark::State& state) {
    const auto sources = framesOf(2, 2);
    std::vector<std::vector<uint32_t>> destinations(1, std::vector<uint32_t>(kFramePixels));
    copyFrames(state, sources, destinations);
}

void copyRing(benchmark::State& state) {
    const int pairs = ringPairs();
    const auto sources = framesOf(pairs, 2);
    std::vector<std::vector<uint32_t>> destinations(static_cast<std::size_t>(pairs), std::vector<uint32_t>(kFramePixels));
    copyFrames(state, sources, destinations);
    state.counters["pairs"] = pairs;
}

// The run callback as an editor calls it, on frames the benchmark owns (the
// test host copies every frame in and out of buffers of its own, which would
// add two copies to every call): a started instance, and editor frame
// records pointed at `sources` and `destinations` in turn.
struct DirectRun {
    FilterActivation activation{};
    FrameRecord source = cli::editorFrameRecord(kFrameWidth, kFrameHeight);
    FrameRecord destination = cli::editorFrameRecord(kFrameWidth, kFrameHeight);
    FrameStateInfo frameState{};

    explicit DirectRun(cli::HostInstance& instance) {
        activation.filterData = instance.record();
        activation.source = &source;
        activation.destination = &destination;
        activation.frameState = &frameState;
    }

    void operator()(const std::vector<uint32_t>& from, std::vector<uint32_t>& to, uint32_t frameNumber) {
        source.rows = const_cast<uint32_t*>(from.data());
        destination.rows = to.data();
        frameState.currentFrame = static_cast<int32_t>(frameNumber);
        runCallback(&activation, nullptr);
    }
};

// Runs the callback from `sources` in turn into `destinations` in turn: one
// picture means the fill is reused, two alternating ones mean every frame is
// a scene change.
void runCallback(benchmark::State& state, const std::vector<std::vector<uint32_t>>& sources,
                 std::vector<std::vector<uint32_t>>& destinations) {
    StartedBenchmarkLogo logo;
    if (!logo.start()) {
        state.SkipWithError("the start failed");
        return;
    }
    DirectRun run(logo.host);
    uint32_t frameNumber = 0;
    run(sources[0], destinations[0], frameNumber++);  // the first scene change

    const uint64_t allocationsBefore = allocationCount();
    for (auto _ : state) {
        run(sources[frameNumber % sources.size()], destinations[frameNumber % destinations.size()], frameNumber);
        ++frameNumber;
        benchmark::ClobberMemory();
    }
    const uint64_t allocated = allocationCount() - allocationsBefore;
    state.counters["allocations"] = static_cast<double>(allocated);
    if (allocated != 0) state.SkipWithError("the run callback allocated memory");
}

void runWarm(benchmark::State& state, int pictures) {
    const auto sources = framesOf(pictures, pictures);
    std::vector<std::vector<uint32_t>> destinations(1, std::vector<uint32_t>(kFramePixels));
    runCallback(state, sources, destinations);
}

void runRing(benchmark::State& state, int pictures) {
    const int pairs = ringPairs();
    const auto sources = framesOf(pairs, pictures);
    std::vector<std::vector<uint32_t>> destinations(static_cast<std::size_t>(pairs), std::vector<uint32_t>(kFramePixels));
    runCallback(state, sources, destinations);
}

// The run and its baseline copy in turn, so that both meet the same load of
// a shared machine: a block of copies, then a block of runs, each on the
// buffers and in the order of its own unpaired case (the copy of two sources
// alternates them into one destination as the scene-change run does), so
// each finds the cache as its own case leaves it. Taking a copy and a run
// call by call instead would hand the run a source the copy had just read
// (warm) and skew the ratio. The first calls of a block settle the cache
// after the other block and are not timed: with two, the copies after a run
// block still came out slower than in their own case and the warm ratio some
// 0.1 lower; from eight on it no longer moved. The case's time is the run's
// per call, the counter run_per_copy the ratio of the two timed sums.
constexpr int kSettlingCalls = 8;
constexpr int kTimedCalls = 8;

void pairedRun(benchmark::State& state, int pictures, bool ring) {
    const int pairs = ring ? ringPairs() : pictures;
    const auto sources = framesOf(pairs, pictures);
    std::vector<std::vector<uint32_t>> destinations(ring ? static_cast<std::size_t>(pairs) : 1,
                                                    std::vector<uint32_t>(kFramePixels));
    StartedBenchmarkLogo logo;
    if (!logo.start()) {
        state.SkipWithError("the start failed");
        return;
    }
    DirectRun run(logo.host);
    uint32_t frameNumber = 0;
    run(sources[0], destinations[0], frameNumber++);
    std::size_t nextCopy = 0;
    using Clock = std::chrono::steady_clock;
    double copySeconds = 0.0;
    double runSeconds = 0.0;
    const uint64_t allocationsBefore = allocationCount();
    for (auto _ : state) {
        double blockCopy = 0.0;
        double blockRun = 0.0;
        for (int call = 0; call < kSettlingCalls + kTimedCalls; ++call, ++nextCopy) {
            const Clock::time_point start = Clock::now();
            std::memcpy(destinations[nextCopy % destinations.size()].data(), sources[nextCopy % sources.size()].data(),
                        kFramePixels * 4);
            benchmark::ClobberMemory();
            if (call >= kSettlingCalls) blockCopy += std::chrono::duration<double>(Clock::now() - start).count();
        }
        for (int call = 0; call < kSettlingCalls + kTimedCalls; ++call, ++frameNumber) {
            const Clock::time_point start = Clock::now();
            run(sources[frameNumber % sources.size()], destinations[frameNumber % destinations.size()], frameNumber);
            benchmark::ClobberMemory();
            if (call >= kSettlingCalls) blockRun += std::chrono::duration<double>(Clock::now() - start).count();
        }
        copySeconds += blockCopy;
        runSeconds += blockRun;
        state.SetIterationTime(blockRun / kTimedCalls);
    }
    if (allocationCount() != allocationsBefore) state.SkipWithError("the run callback allocated memory");
    const double calls = static_cast<double>(state.iterations()) * kTimedCalls;
    state.counters["copy_us"] = copySeconds * 1e6 / calls;
    state.counters["run_per_copy"] = copySeconds > 0.0 ? runSeconds / copySeconds : 0.0;
}

void pairedWithoutSceneChange(benchmark::State& state) { pairedRun(state, 1, false); }
void pairedWithSceneChange(benchmark::State& state) { pairedRun(state, 2, false); }
void pairedRingWithoutSceneChange(benchmark::State& state) { pairedRun(state, 1, true); }
void pairedRingWithSceneChange(benchmark::State& state) { pairedRun(state, 2, true); }

void runWithoutSceneChange(benchmark::State& state) { runWarm(state, 1); }
void runWithSceneChange(benchmark::State& state) { runWarm(state, 2); }
void runRingWithoutSceneChange(benchmark::State& state) { runRing(state, 1); }
void runRingWithSceneChange(benchmark::State& state) { runRing(state, 2); }

// The start and end callbacks alone, on editor frame records of the
// benchmark's own (the test host would also lay out its frame buffers anew
// at every start).
void startCallback(benchmark::State& state, int logoWidth, int logoHeight) {
    test::TempFolder folder;
    const std::string logo = writeEllipseLogoSet(folder, logoWidth, logoHeight);
    cli::PluginModule plugin(cli::linkedPluginEntryPoints());
    cli::HostInstance instance(plugin);
    instance.applyConfig(benchmarkSettings(logo, 100, 50));
    std::vector<uint32_t> source(kFramePixels);
    std::vector<uint32_t> destination(kFramePixels);
    DirectRun frames(instance);
    frames.source.rows = source.data();
    frames.destination.rows = destination.data();
    for (auto _ : state) {
        if (vanisk::startCallback(&frames.activation, nullptr) != 0) {
            state.SkipWithError("the start failed");
            return;
        }
        endCallback(&frames.activation, nullptr);
    }
}

void startSmallLogo(benchmark::State& state) { startCallback(state, 300, 100); }
void startLargeLogo(benchmark::State& state) { startCallback(state, 1000, 300); }

// The console output, plus a summary of each run case against its baseline:
// from the medians when the cases were repeated, from the single runs
// otherwise.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& reports) override {
        for (const Run& run : reports) {
            if (run.error_occurred) continue;
            const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (!single && !median) continue;
            times_[run.run_name.str()] = run.GetAdjustedRealTime();
            const auto paired = run.counters.find("run_per_copy");
            if (paired != run.counters.end()) paired_[run.run_name.str()] = paired->second.value;
        }
        ConsoleReporter::ReportRuns(reports);
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        struct Ratio {
            const char* run;
            const char* baseline;
            double goal;
        };
        const Ratio ratios[] = {
            {"run/no_scene_change_1080p", "copy/frame_1080p", 1.8},
            {"run/scene_change_1080p", "copy/two_sources_1080p", 2.5},
            {"run/no_scene_change_ring_1080p", "copy/ring_1080p", 1.3},
            {"run/scene_change_ring_1080p", "copy/ring_1080p", 1.8},
        };
        // The cases timed one after the other meet whatever load the machine
        // has at their moment; the paired ones share it, and are the figures
        // to hold against the goals.
        std::printf("\n%-32s %-24s %8s %6s\n", "case (timed apart)", "baseline", "ratio", "goal");
        for (const Ratio& r : ratios) {
            const auto run = times_.find(r.run);
            const auto baseline = times_.find(r.baseline);
            if (run == times_.end() || baseline == times_.end() || baseline->second <= 0.0) continue;
            std::printf("%-32s %-24s %7.2fx %5.1fx\n", r.run, r.baseline, run->second / baseline->second, r.goal);
        }
        // The paired cases: the same regimes, blocks of runs and copies taken
        // in turn.
        for (const Ratio& r : ratios) {
            const auto paired = paired_.find(std::string("paired/") + (r.run + 4) + "/manual_time");
            if (paired == paired_.end()) continue;
            std::printf("%-32s %-24s %7.2fx %5.1fx\n", (std::string("paired/") + (r.run + 4)).c_str(),
                        "(copies in turn)", paired->second, r.goal);
        }
        std::fflush(stdout);
    }

private:
    std::map<std::string, double> times_;
    std::map<std::string, double> paired_;
};

}  // namespace

BENCHMARK(copyFrame)->Name("copy/frame_1080p")->Unit(benchmark::kMicrosecond);
BENCHMARK(copyTwoSources)->Name("copy/two_sources_1080p")->Unit(benchmark::kMicrosecond);
BENCHMARK(copyRing)->Name("copy/ring_1080p")->Unit(benchmark::kMicrosecond);
BENCHMARK(runWithoutSceneChange)->Name("run/no_scene_change_1080p")->Unit(benchmark::kMicrosecond);
BENCHMARK(runWithSceneChange)->Name("run/scene_change_1080p")->Unit(benchmark::kMicrosecond);
BENCHMARK(runRingWithoutSceneChange)->Name("run/no_scene_change_ring_1080p")->Unit(benchmark::kMicrosecond);
BENCHMARK(runRingWithSceneChange)->Name("run/scene_change_ring_1080p")->Unit(benchmark::kMicrosecond);
BENCHMARK(pairedWithoutSceneChange)->Name("paired/no_scene_change_1080p")->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(pairedWithSceneChange)->Name("paired/scene_change_1080p")->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(pairedRingWithoutSceneChange)
    ->Name("paired/no_scene_change_ring_1080p")
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(pairedRingWithSceneChange)
    ->Name("paired/scene_change_ring_1080p")
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(startSmallLogo)->Name("start/logo_300x100")->Unit(benchmark::kMillisecond);
BENCHMARK(startLargeLogo)->Name("start/logo_1000x300")->Unit(benchmark::kMillisecond);

}  // namespace vanisk::bench

int main(int argc, char** argv) {
    // Another output format than the console's goes without the summary.
    bool console = true;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--benchmark_format=", 19) == 0) console = std::strcmp(argv[i] + 19, "console") == 0;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    vanisk::bench::RatioReporter reporter;
    if (console) {
        benchmark::RunSpecifiedBenchmarks(&reporter);
    } else {
        benchmark::RunSpecifiedBenchmarks();
    }
    benchmark::Shutdown();
    return 0;
}
