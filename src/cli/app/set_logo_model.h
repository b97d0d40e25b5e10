// The logo as a hand-made bitmap set describes it, for the tuning: the set
// that --logo names, loaded as the filter loads it, at the position the
// filter takes (from the name or --x and --y, lowered into the frame).
#pragma once

#include <cstdint>

#include "plugin/plugin_host.h"
#include "settings/settings.h"
#include "tune/logo_model.h"

namespace vanisk::cli {

// Throws CliError with the reason when the set does not load or its
// rectangle does not fit in the frame.
tune::LogoModel logoModelOfSettings(PluginModule& plugin, const SettingsOptions& settings, int32_t frameWidth,
                                    int32_t frameHeight);

}  // namespace vanisk::cli
