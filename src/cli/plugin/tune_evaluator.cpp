#include "plugin/tune_evaluator.h"

#include <memory>
#include <mutex>

#include "app/cli_error.h"
#include "filter/settings_table.h"
#include "plugin/frame_filter.h"
#include "tune/worker_threads.h"

namespace vanisk::cli {

namespace {

// Instances may filter on several threads at once, but creating, starting
// and ending one goes through module-wide state (the defaults table, the
// noise generator's seed): one at a time.
tune::WorkerLock instanceLifecycle;

}  // namespace

SettingsOptions evaluationSettings(const SettingsOptions& base, const std::string& setPath,
                                   const tune::TuneSettings& candidate) {
    SettingsOptions options = base;
    auto& settings = options.settings;
    settings.emplace_back(pathOption(), setPath);
    // The crop is the logo's rectangle; no frame window, no fades.
    for (const char* option : {optionOf(&FilterInstance::logoX), optionOf(&FilterInstance::logoY),
                               optionOf(&FilterInstance::startFrame), optionOf(&FilterInstance::endFrame),
                               optionOf(&FilterInstance::fadeIn), optionOf(&FilterInstance::fadeOut)}) {
        settings.emplace_back(option, "0");
    }
    for (const auto& [option, value] : tune::settingsOptions(candidate)) settings.emplace_back(option, value);
    // The noise comes from one generator for the whole module: drawn from
    // several threads it would make every measurement differ.
    settings.emplace_back(optionOf(&FilterInstance::noiseLevel), "0");
    return options;
}

tune::Evaluator pluginEvaluator(PluginModule& plugin, const SettingsOptions& base, const std::string& setPath) {
    return [&plugin, base, setPath](const tune::TuneSettings& candidate, const tune::CropRun& input,
                                    tune::CropRun& output) {
        FilterRunOptions options;
        options.settings = evaluationSettings(base, setPath, candidate);
        // Ended under the lock too when filtering throws.
        auto endLocked = [](FrameFilter* started) {
            const std::lock_guard<tune::WorkerLock> lifecycle(instanceLifecycle);
            delete started;
        };
        std::unique_ptr<FrameFilter, decltype(endLocked)> filter(nullptr, endLocked);
        {
            const std::lock_guard<tune::WorkerLock> lifecycle(instanceLifecycle);
            filter.reset(new FrameFilter(plugin, options, input.width, input.height));
        }
        for (int f = 0; f < input.frameCount; ++f) filter->process(input.frame(f), output.frame(f));
    };
}

}  // namespace vanisk::cli
