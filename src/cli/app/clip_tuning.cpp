#include "app/clip_tuning.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <iterator>

#include "app/cli_error.h"
#include "app/tune_progress_line.h"
#include "motion_fill/motion_fill.h"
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
    // The text is cut at 399 characters should the method name or the figures run long.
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
    tune::PixelRect band = samples.logoArea;
    for (const tune::PixelRect& place : samples.places) band = tune::boundingRect(band, place);
    return band;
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

// Hands `count` frames from `start` on to `take`, each as a view in frame
// coordinates that covers `area`: only the area where the reader cuts it,
// else the whole frame. Returns how many it read, fewer at the clip's end.
int readViews(const SampledClip& clip, int64_t start, int count, const tune::PixelRect& area,
              const std::function<void(const tune::FrameView&)>& take) {
    int64_t number = start;
    const auto viewOf = [&](const uint32_t* pixels, const tune::PixelRect& shown) {
        tune::FrameView view;
        view.pixels = reinterpret_cast<const uint8_t*>(pixels);
        view.width = shown.width;
        view.height = shown.height;
        view.stride = static_cast<ptrdiff_t>(shown.width) * 4;
        view.number = number++;
        view.originX = shown.x;
        view.originY = shown.y;
        take(view);
    };
    if (clip.readArea) {
        return clip.readArea(start, count, ClipArea{area.x, area.y, area.width, area.height},
                             [&](const uint32_t* part) { viewOf(part, area); });
    }
    return clip.readFrames(start, count, 1,
                           [&](const uint32_t* frame) { viewOf(frame, tune::PixelRect{0, 0, clip.width, clip.height}); });
}

// Hands each stretch's frames, cut to `area`, as views in frame coordinates
// to `take`; stops when `stop` says so.
void readStretches(const SampledClip& clip, const std::vector<tune::Stretch>& stretches, const tune::PixelRect& area,
                   const std::function<void(std::size_t, const std::vector<tune::FrameView>&)>& take,
                   const std::function<bool()>& stop) {
    const std::size_t areaPixels = static_cast<std::size_t>(area.width) * static_cast<std::size_t>(area.height);
    // Sized once for the longest stretch: grown frame by frame, the vector
    // would double past it.
    std::size_t longest = 0;
    for (const tune::Stretch& stretch : stretches) longest = std::max(longest, static_cast<std::size_t>(stretch.length));
    std::vector<uint32_t> pixels;
    pixels.reserve(areaPixels * longest);
    for (std::size_t stretch = 0; stretch < stretches.size(); ++stretch) {
        if (stop && stop()) return;
        const int64_t start = stretches[stretch].start;
        pixels.clear();
        const int got = readViews(clip, start, stretches[stretch].length, area, [&](const tune::FrameView& view) {
            for (int row = 0; row < area.height; ++row) {
                const auto* line = reinterpret_cast<const uint32_t*>(tune::framePixel(view, area.x, area.y + row));
                pixels.insert(pixels.end(), line, line + area.width);
            }
        });
        if (got < 2) continue;
        std::vector<tune::FrameView> views;
        for (int f = 0; f < got; ++f) {
            tune::FrameView view;
            view.pixels = reinterpret_cast<const uint8_t*>(pixels.data() + areaPixels * static_cast<std::size_t>(f));
            view.width = area.width;
            view.height = area.height;
            view.stride = static_cast<ptrdiff_t>(area.width) * 4;
            view.number = start + f;
            view.originX = area.x;
            view.originY = area.y;
            views.push_back(view);
        }
        take(stretch, views);
    }
}

// Each run from a stretch of the clip read straight through, a few runs
// long: over the stretch's cut when it has one (tune/run_placement.h).
void readSampleRuns(const SampledClip& clip, const ClipTuning& request, tune::TuneSamples& samples,
                    TuneProgressLine& progress) {
    std::vector<tune::PixelRect> watched = samples.places;
    watched.push_back(samples.logoArea);
    const std::vector<tune::Stretch> stretches = planStretches(clip, request);
    readStretches(
        clip, stretches, bandOf(samples),
        [&](std::size_t stretch, const std::vector<tune::FrameView>& views) {
            progress.reading(static_cast<int>(stretch) + 1, static_cast<int>(stretches.size()));
            const int got = static_cast<int>(views.size());
            std::vector<double> changes;
            for (int f = 0; f + 1 < got; ++f) changes.push_back(tune::bandChange(views[f], views[f + 1], watched));
            int cut = -1;
            const int length = std::min(request.runLength, got);
            const int offset = tune::runOffsetInStretch(changes, length, cut);
            const std::vector<tune::FrameView> run(views.begin() + offset, views.begin() + offset + length);
            if (const std::string error = tune::addSampleRun(samples, run); !error.empty()) throw CliError(error);
        },
        {});
}

// The trial's stretches: kMotionStretchFrames around the middle of each
// one the runs came from, inside the clip and the segment it lies in, so
// that a short clip's stretches (a few frames each) still hold the frames
// around that the borrowing reaches for. They may overlap. `scoredFirst`
// gets where in each the scored frames begin: around the run's middle, as
// far as the stretch lets them.
std::vector<tune::Stretch> motionStretches(const SampledClip& clip, const ClipTuning& request,
                                           std::vector<int>& scoredFirst) {
    std::vector<tune::FrameRange> ranges = request.segments;
    if (ranges.empty()) ranges.push_back({0, clip.frames > 0 ? clip.frames - 1 : INT64_MAX / 2});
    std::vector<tune::Stretch> stretches = planStretches(clip, request);
    scoredFirst.assign(stretches.size(), -1);
    for (std::size_t s = 0; s < stretches.size(); ++s) {
        tune::Stretch& stretch = stretches[s];
        const int64_t middle = stretch.start + stretch.length / 2;
        for (const tune::FrameRange& range : ranges) {
            const int64_t last = clip.frames > 0 ? std::min(range.last, clip.frames - 1) : range.last;
            if (middle < range.first || middle > last) continue;
            const int64_t first = std::max(range.first, std::min(middle - tune::kMotionStretchFrames / 2,
                                                                 last + 1 - tune::kMotionStretchFrames));
            stretch.start = first;
            stretch.length = static_cast<int>(std::min<int64_t>(tune::kMotionStretchFrames, last + 1 - first));
            const int64_t scored = std::min(stretch.length, tune::kMotionScoredFrames);
            scoredFirst[s] = static_cast<int>(
                std::clamp<int64_t>(middle - tune::kMotionScoredFrames / 2 - first, 0, stretch.length - scored));
            break;
        }
    }
    return stretches;
}

// The motion fill tried on the pastes with the chosen settings, over the
// same stretches the runs came from, read again: each frame goes to the
// trial as it is decoded, and only the bands around the places are cut out
// of it, so no stretch is ever held.
tune::MotionChoice measureMotion(const SampledClip& clip, const ClipTuning& request, const tune::TuneSamples& samples,
                                 const tune::Evaluator& evaluate, const tune::TuneOptions& options,
                                 const tune::TuneResult& result, TuneProgressLine& progress) {
    const int left = std::max(0, request.options.budget - result.candidates);
    tune::MotionTrial trial(samples, result.chosen, evaluate, options, result.noise,
                            std::min(left, static_cast<int>(std::size(tune::kMotionReaches))));
    if (trial.reaches() == 0) return {};
    std::vector<int> scoredFirst;
    const std::vector<tune::Stretch> stretches = motionStretches(clip, request, scoredFirst);
    for (std::size_t stretch = 0; stretch < stretches.size(); ++stretch) {
        if (request.stopRequested && request.stopRequested()) break;
        progress.reading(static_cast<int>(stretch) + 1, static_cast<int>(stretches.size()));
        // A stretch that comes short (the clip ends sooner than it said) is
        // read again as long as it came: where its scored frames lie
        // depends on its length, which must be known before its first frame.
        int length = stretches[stretch].length;
        while (length >= 2) {
            std::string error = trial.beginStretch(length, scoredFirst[stretch]);
            const int got = readViews(clip, stretches[stretch].start, length, trial.area(), [&](const tune::FrameView& view) {
                if (error.empty()) error = trial.addFrame(view);
            });
            if (error.empty() && got == length) error = trial.endStretch();
            if (!error.empty() && got == length) throw CliError(error);
            if (got == length) break;
            trial.dropStretch();
            length = got;
        }
    }
    return trial.choice();
}

std::string motionText(const tune::MotionChoice& motion) {
    char text[400];
    const double gain = motion.with.psnr - motion.without.psnr;
    const char* verdict = motion.on                           ? "on"
                          : gain < 0                          ? "off (it loses)"
                          : gain < tune::kMotionGainNeeded    ? "off (it gains too little)"
                                                              : "off (the added flicker rises)";
    std::snprintf(text, sizeof text,
                  "%+.2f dB with the motion fill: %.2f dB, flicker %.2f; %.2f dB, flicker %.2f without (reach %d, "
                  "%d frames a place): %s",
                  motion.with.psnr - motion.without.psnr, motion.with.psnr, motion.with.flicker, motion.without.psnr,
                  motion.without.flicker, motion.reach, motion.scoredFrames, verdict);
    return text;
}

}  // namespace

std::string motionRunOptions(const std::vector<LogoMotion>& logos) {
    tune::MotionChoice run;
    bool someLose = false;
    for (const LogoMotion& logo : logos) {
        const tune::MotionChoice& motion = logo.motion;
        if (motion.measured && motion.with.psnr < motion.without.psnr) someLose = true;
        if (motion.on && (!run.on || motion.reach > run.reach)) run = motion;
    }
    if (!run.on) return "";
    const int defaultReach = motion_fill::MotionFillSettings{}.reach;
    std::string options =
        run.reach == defaultReach ? "--motion-fill" : "--motion-fill --motion-reach " + std::to_string(run.reach);
    if (!someLose) return options;
    std::string instances;
    std::size_t first = 0;
    for (const LogoMotion& logo : logos) {
        for (std::size_t i = 0; logo.motion.on && i < logo.instances; ++i) {
            instances += (instances.empty() ? "" : ",") + std::to_string(first + i);
        }
        first += logo.instances;
    }
    return options + " --motion-fill-instances " + instances;
}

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
    // The motion fill's reaches are settings of the budget too: the search
    // leaves them room, so that a search that would spend it all does not
    // leave the motion unmeasured.
    const int motionReaches = static_cast<int>(std::size(tune::kMotionReaches));
    if (request.measureMotion && options.budget > 2 * motionReaches) options.budget -= motionReaches;
    proposal.result = tune::tuneSettings(samples, evaluate, options);
    if (request.measureMotion && proposal.result.measured) {
        proposal.motion = measureMotion(clip, request, samples, evaluate, options, proposal.result, progress);
        if (proposal.motion.measured) {
            proposal.motionText = motionText(proposal.motion);
        } else {
            proposal.result.notes.push_back("the settings' search spent the budget: the motion fill was not measured");
        }
    }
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
