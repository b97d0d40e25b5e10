/*
 * Chooses which frames of a clip are sampled and packs the reading of them into two callables.
 * planSamples turns the clip's length and reading cost into stretches, using sampleSpacing for the
 * step, and sampledInput stores that plan and builds pass and run around it. pass replays the same
 * plan on each call, while run reads consecutive frames from a place the caller picks. Both number
 * the frames by their position in the clip and call check, if there is one, before handing a frame
 * over.
 */
#include "app/extract_input.h"

#include <algorithm>
#include <utility>

namespace vanisk::cli {

int64_t sampleSpacing(int64_t total, int64_t samples) {
    // A step of 1 covers unknown lengths and short clips, and keeps a zero sample count away from
    // the division. Otherwise 1000 frames and 300 samples give a step of 4.
    if (total <= 0 || samples <= 0 || total <= samples) return 1;
    // Rounded up, so the samples reach the end of the input.
    return (total + samples - 1) / samples;
}

std::vector<SampleStretch> planSamples(const SampledClip& clip, int64_t samples) {
    const int64_t total = clip.frames;
    if (total <= 0) return {SampleStretch{0, static_cast<int>(samples), 1}};  // length unknown: from the start
    const int64_t every = sampleSpacing(total, samples);
    // The rounded-up step can yield fewer frames than asked for: 1000 frames at a step of 4 make
    // 250 samples, not 300.
    const int64_t spread = std::min(samples, (total + every - 1) / every);
    if (total <= clip.linearReadFrames || spread <= kSampleStretches)
        return {SampleStretch{0, static_cast<int>(spread), static_cast<int>(every)}};
    // Runs of consecutive frames: the last ones a frame shorter where the
    // samples do not divide evenly.
    const int longest = static_cast<int>((samples + kSampleStretches - 1) / kSampleStretches);
    const std::vector<int64_t> starts = planRunStarts(total, kSampleStretches, longest);
    std::vector<SampleStretch> plan;
    const int64_t runs = static_cast<int64_t>(starts.size());
    for (int64_t run = 0; run < runs; ++run) {
        // Differences of running totals, so the counts add up to exactly samples: 100 samples over
        // 16 runs go 6, 6, 6, 7 and so on.
        const int count = static_cast<int>(samples * (run + 1) / runs - samples * run / runs);
        plan.push_back(SampleStretch{starts[static_cast<std::size_t>(run)], count, 1});
    }
    return plan;
}

namespace {

extract::FrameView frameView(const SampledClip& clip, const uint32_t* frame, int64_t number) {
    return extract::FrameView{reinterpret_cast<const uint8_t*>(frame), clip.width, clip.height,
                              static_cast<ptrdiff_t>(clip.width) * 4, number, 0, 0};
}

}  // namespace

ExtractInput sampledInput(std::string name, SampledClip clip, int64_t samples, std::function<void()> check) {
    ExtractInput input;
    input.name = std::move(name);
    input.clip = std::move(clip);
    input.plan = planSamples(input.clip, samples);
    for (const SampleStretch& stretch : input.plan) input.samples += stretch.count;
    // Clip, plan and check are captured by value, so the callable stays valid when the
    // ExtractInput is moved or returned.
    input.pass = [clip = input.clip, plan = input.plan, check](const std::function<void(const extract::FrameView&)>& take) {
        for (const SampleStretch& stretch : plan) {
            int64_t number = stretch.first;
            clip.readFrames(stretch.first, stretch.count, stretch.step, [&](const uint32_t* frame) {
                if (check) check();
                take(frameView(clip, frame, number));
                // readFrames passes pixels only, so the frame number is counted along here in the
                // same steps.
                number += stretch.step;
            });
        }
        return true;
    };
    input.run = [clip = input.clip, check](int64_t first, int count,
                                           const std::function<void(const extract::FrameView&)>& take) {
        int64_t number = first;
        clip.readFrames(first, count, 1, [&](const uint32_t* frame) {
            if (check) check();
            take(frameView(clip, frame, number++));
        });
        return true;
    };
    return input;
}

}  // namespace vanisk::cli
