// The logo as a bitmap set describes it, for the tuning: a hand-made set
// that --logo names, loaded as the filter loads it, at the position the
// filter takes (from the name or --x and --y, lowered into the frame); or
// the set the extraction built, at its rectangle.
#pragma once

#include <cstdint>

#include "extract/logo_set.h"
#include "plugin/plugin_host.h"
#include "settings/settings.h"
#include "tune/logo_model.h"

namespace vanisk::cli {

// Throws CliError with the reason when the set does not load or its
// rectangle does not fit in the frame.
tune::LogoModel logoModelOfSettings(PluginModule& plugin, const SettingsOptions& settings, int32_t frameWidth,
                                    int32_t frameHeight);

// The same pictures the written set holds, so the tuning pastes the logo
// the filter will load. Throws CliError when they do not make a set.
tune::LogoModel logoModelOfExtractedSet(const extract::LogoSet& set);

}  // namespace vanisk::cli
