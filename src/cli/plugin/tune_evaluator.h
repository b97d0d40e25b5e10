// The tuning's evaluator as `vanisk run` filters: an instance of the plug-in
// started through the host for every pasted sequence, with the user's
// settings, the bitmap set at the crop's top-left and the candidate's.
#pragma once

#include <string>

#include "plugin/plugin_host.h"
#include "settings/settings.h"
#include "tune/tune.h"

namespace vanisk::cli {

// `setPath` names the set (its …0.bmp, or the mask alone). `base` holds the
// user's other settings; the frame window and the noise are set aside, so
// that every frame is processed and the results are the same every time.
tune::Evaluator pluginEvaluator(PluginModule& plugin, const SettingsOptions& base, const std::string& setPath);

// The settings options a pasted sequence runs with, in the order applied.
SettingsOptions evaluationSettings(const SettingsOptions& base, const std::string& setPath,
                                   const tune::TuneSettings& candidate);

}  // namespace vanisk::cli
