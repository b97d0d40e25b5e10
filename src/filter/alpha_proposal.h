// The strength the dialog proposes after a file choice, also used by the
// command-line demo for the set it makes.
#pragma once

#include <cstdint>

#include "filter/filter_instance.h"

namespace vanisk {

// A faint logo (black deviation up to the tolerance) gets 255, a more
// opaque one one less per unit of deviation, never below the minimum.
// With the built-in DEFAULT_ALPHA_T 80 and DEFAULT_ALPHA_M 150 that is 255
// up to a deviation of 80 and 150 from 185 on.
int32_t alphaForDeviation(int32_t maxBlackDeviation, int32_t tolerance, int32_t minimum);

// The proposal for a loaded set: 0 for a mask alone (no correction, so only
// interpolation can remove the logo), else alphaForDeviation.
int32_t proposedAlpha(const FilterInstance& instance, int32_t tolerance, int32_t minimum);

}  // namespace vanisk
