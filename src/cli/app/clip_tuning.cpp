#include "app/clip_tuning.h"

#include <algorithm>
#include <cstdio>

#include "app/cli_error.h"
#include "app/tune_progress_line.h"
#include "filter/settings_table.h"
#include "plugin/tune_evaluator.h"
#include "tune/run_placement.h"
#include "tune/tune_samples.h"

namespace vanisk::cli {

namespace {

// A stretch read for one run is this many runs long, so that a cut near the
// run's planned place can be found and covered.
constexpr int kStretchRuns = 4;

// The user's settings with the chosen ones after them, which win.
SettingsOptions withChosen(const SettingsOptions& user, const tune::TuneSettings& chosen) {
    SettingsOptions options = user;
    for (const auto& [option, value] : tune::settingsOptions(chosen)) options.settings.emplace_back(option, value);
    return options;
}

std::string settingsText(const SettingsOptions& user, const tune::TuneSettings& chosen) {
    std::string text;
    for (const auto& [option, value] : user.settings) {
        if (option == pathOption() || tune::isSearchedOption(option)) continue;
        text += option + " " + value + " ";
    }
    return text + tune::settingsFlags(chosen);
}

std::string tunedText(const tune::TuneResult& result) {
    char text[400];
    std::snprintf(text, sizeof text,
                  "%.2f dB, flicker %.2f with these settings; %.2f dB, flicker %.2f with the built-in defaults "
                  "(%zu places beside the logo, %d frames each, codec noise %.1f by %s; %d settings in %.1f s)",
                  result.chosenScore.psnr, result.chosenScore.flicker, result.defaultsScore.psnr,
                  result.defaultsScore.flicker, result.places.size(), result.scoredFrames, result.noise.sigma[1],
                  result.noise.method.c_str(), result.candidates, result.seconds);
    return text;
}

// The band of the frame the tuning reads: the places and the real logo's
// area, whose bounding box is all that is kept of each frame.
tune::PixelRect bandOf(const tune::TuneSamples& samples) {
    int left = samples.logoArea.x;
    int top = samples.logoArea.y;
    int right = samples.logoArea.x + samples.logoArea.width;
    int bottom = samples.logoArea.y + samples.logoArea.height;
    for (const tune::PixelRect& place : samples.places) {
        left = std::min(left, place.x);
        top = std::min(top, place.y);
        right = std::max(right, place.x + place.width);
        bottom = std::max(bottom, place.y + place.height);
    }
    return tune::PixelRect{left, top, right - left, bottom - top};
}

// Where the stretches the runs come from lie: spread evenly over the clip,
// or over its segments laid end to end when it has them.
std::vector<tune::Stretch> planStretches(const SampledClip& clip, const ClipTuning& request) {
    std::vector<tune::FrameRange> segments = request.segments;
    if (clip.frames > 0) {
        for (tune::FrameRange& segment : segments) segment.last = std::min(segment.last, clip.frames - 1);
    }
    if (!request.segments.empty() && tune::framesIn(segments) == 0) return {};
    const int64_t frames = request.segments.empty() ? clip.frames : tune::framesIn(segments);
    int stretchLength = kStretchRuns * request.runLength;
    if (frames > 0 && request.runs > 0) {
        stretchLength = static_cast<int>(std::clamp<int64_t>(frames / request.runs, request.runLength,
                                                             static_cast<int64_t>(stretchLength)));
    }
    const std::vector<int64_t> starts = planRunStarts(frames, request.runs, stretchLength);
    if (request.segments.empty()) {
        std::vector<tune::Stretch> stretches;
        for (int64_t start : starts) stretches.push_back(tune::Stretch{start, stretchLength});
        return stretches;
    }
    return tune::stretchesInSegments(segments, starts, stretchLength);
}

// Each run from a stretch of the clip read straight through, a few runs
// long: over the stretch's cut when it has one (tune/run_placement.h).
void readSampleRuns(const SampledClip& clip, const ClipTuning& request, tune::TuneSamples& samples,
                    TuneProgressLine& progress) {
    const tune::PixelRect band = bandOf(samples);
    const std::size_t bandPixels = static_cast<std::size_t>(band.width) * static_cast<std::size_t>(band.height);
    std::vector<tune::PixelRect> watched = samples.places;
    watched.push_back(samples.logoArea);
    std::vector<uint32_t> pixels;
    const std::vector<tune::Stretch> stretches = planStretches(clip, request);
    for (std::size_t stretch = 0; stretch < stretches.size(); ++stretch) {
        const int64_t start = stretches[stretch].start;
        const int stretchLength = stretches[stretch].length;
        progress.reading(static_cast<int>(stretch) + 1, static_cast<int>(stretches.size()));
        pixels.clear();
        const int got = clip.readFrames(start, stretchLength, 1, [&](const uint32_t* frame) {
            for (int row = 0; row < band.height; ++row) {
                const uint32_t* line = frame + static_cast<std::size_t>(band.y + row) * static_cast<std::size_t>(clip.width) +
                                       static_cast<std::size_t>(band.x);
                pixels.insert(pixels.end(), line, line + band.width);
            }
        });
        if (got < 2) continue;
        std::vector<tune::FrameView> views;
        for (int f = 0; f < got; ++f) {
            tune::FrameView view;
            view.pixels = reinterpret_cast<const uint8_t*>(pixels.data() + bandPixels * static_cast<std::size_t>(f));
            view.width = band.width;
            view.height = band.height;
            view.stride = static_cast<ptrdiff_t>(band.width) * 4;
            view.number = start + f;
            view.originX = band.x;
            view.originY = band.y;
            views.push_back(view);
        }
        std::vector<double> changes;
        for (int f = 0; f + 1 < got; ++f) changes.push_back(tune::bandChange(views[f], views[f + 1], watched));
        int cut = -1;
        const int length = std::min(request.runLength, got);
        const int offset = tune::runOffsetInStretch(changes, length, cut);
        const std::vector<tune::FrameView> run(views.begin() + offset, views.begin() + offset + length);
        if (const std::string error = tune::addSampleRun(samples, run); !error.empty()) throw CliError(error);
    }
}

}  // namespace

TunedProposal tuneOnClip(PluginModule& plugin, const ClipTuning& request, const SampledClip& clip) {
    if (!tune::rectContains(tune::PixelRect{0, 0, clip.width, clip.height}, request.logo.rect)) {
        throw CliError("the logo's rectangle does not fit in the " + std::to_string(clip.width) + "x" +
                       std::to_string(clip.height) + " frame");
    }
    TuneProgressLine progress(request.quiet);
    tune::TuneSamples samples = tune::startSamples(request.logo, clip.width, clip.height, request.places);
    // Nothing to read when there is nowhere to paste.
    if (!samples.places.empty()) readSampleRuns(clip, request, samples, progress);

    TunedProposal proposal;
    tune::Evaluator evaluate = pluginEvaluator(plugin, request.settings, request.measuredSet);
    if (request.stopRequested) {
        evaluate = [filter = std::move(evaluate), stop = request.stopRequested](
                       const tune::TuneSettings& settings, const tune::CropRun& input, tune::CropRun& output) {
            if (!stop()) filter(settings, input, output);
        };
    }
    tune::TuneOptions options = request.options;
    options.progress = [&progress](const tune::TuneProgress& figures) { progress.measuring(figures); };
    proposal.result = tune::tuneSettings(samples, evaluate, options);
    progress.clear();
    proposal.settings = settingsText(request.settings, proposal.result.chosen);
    HostInstance instance(plugin);
    applySettings(instance, withChosen(request.settings, proposal.result.chosen));
    proposal.config = instance.configLine();
    if (proposal.result.measured) proposal.tuned = tunedText(proposal.result);
    proposal.notes = proposal.result.notes;
    return proposal;
}

}  // namespace vanisk::cli
