// Which frames are processed, and how strongly the fill replaces the frame.
#pragma once

#include <cstdint>

#include "filter/filter_instance.h"

namespace vanisk {

// startFrame .. endFrame inclusive, or from startFrame on when endFrame is 0;
// all comparisons unsigned.
bool insideFrameWindow(const FilterInstance& instance, uint32_t frame);

// alpha / 255, or 0 inside the fade-in window (startFrame .. startFrame +
// fadeIn) and the fade-out window (endFrame - fadeOut .. endFrame), where
// the logo area is fully interpolated. Only for frames inside the window.
double blendFactorFor(const FilterInstance& instance, uint32_t frame);

}  // namespace vanisk
