// The proposal without measuring, from the logo's opacities alone: the
// answer when there is no room to measure.
#pragma once

#include "tune/logo_model.h"
#include "tune/tune_settings.h"

namespace vanisk::tune {

// A mostly translucent logo keeps the corrected picture (a high strength,
// no rectangle blur, which would soften the detail it keeps); an opaque one,
// where correction would amplify the codec's noise tenfold, is rebuilt (the
// built-in strength 0).
TuneSettings ruleBasedProposal(const LogoModel& logo);

}  // namespace vanisk::tune
