#include "app/clip_tuning.h"

#include <cstdio>

#include "app/cli_error.h"
#include "app/tune_progress_line.h"
#include "plugin/tune_evaluator.h"
#include "tune/tune_samples.h"

namespace vanisk::cli {

namespace {

bool isSearchedOption(const std::string& option) {
    for (const tune::TuneParameter& parameter : tune::kTuneParameters) {
        if (option == parameter.option) return true;
    }
    return false;
}

// The user's settings with the chosen ones after them, which win.
SettingsOptions withChosen(const SettingsOptions& user, const tune::TuneSettings& chosen) {
    SettingsOptions options = user;
    for (const auto& [option, value] : tune::settingsOptions(chosen)) options.settings.emplace_back(option, value);
    return options;
}

std::string settingsText(const SettingsOptions& user, const tune::TuneSettings& chosen) {
    std::string text;
    for (const auto& [option, value] : user.settings) {
        if (option == "--logo" || isSearchedOption(option)) continue;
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

}  // namespace

TunedProposal tuneOnClip(PluginModule& plugin, const ClipTuning& request, const SampledClip& clip) {
    if (!tune::rectContains(tune::PixelRect{0, 0, clip.width, clip.height}, request.logo.rect)) {
        throw CliError("the logo's rectangle does not fit in the " + std::to_string(clip.width) + "x" +
                       std::to_string(clip.height) + " frame");
    }
    TuneProgressLine progress(request.quiet);
    tune::TuneSamples samples = tune::startSamples(request.logo, clip.width, clip.height, request.places);
    // Nothing to read when there is nowhere to paste.
    if (!samples.places.empty()) {
        const std::size_t framePixels = static_cast<std::size_t>(clip.width) * static_cast<std::size_t>(clip.height);
        std::vector<uint32_t> pixels;
        const std::vector<int64_t> starts = planRunStarts(clip.frames, request.runs, request.runLength);
        for (std::size_t run = 0; run < starts.size(); ++run) {
            const int64_t start = starts[run];
            progress.reading(static_cast<int>(run) + 1, static_cast<int>(starts.size()));
            pixels.clear();
            const int got = clip.readRun(start, request.runLength, pixels);
            if (got < 2) continue;
            std::vector<tune::FrameView> views;
            for (int f = 0; f < got; ++f) {
                tune::FrameView view;
                view.pixels = reinterpret_cast<const uint8_t*>(pixels.data() + framePixels * static_cast<std::size_t>(f));
                view.width = clip.width;
                view.height = clip.height;
                view.stride = static_cast<ptrdiff_t>(clip.width) * 4;
                view.number = start + f;
                views.push_back(view);
            }
            if (const std::string error = tune::addSampleRun(samples, views); !error.empty()) throw CliError(error);
        }
    }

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
