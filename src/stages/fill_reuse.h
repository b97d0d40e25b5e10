// The rebuilt rectangle is stored at a scene change and pasted back on the
// frames that follow, so the area does not flicker; the pass state becomes
// the budgets of the blur that smooths the rebuilt pixels.
#pragma once

#include <cstdint>

#include "filter/filter_instance.h"
#include "stages/logo_rectangle.h"

namespace vanisk {

// Copies every rectangle pixel, as the whole 32-bit word, into previousFill.
void storeFill(FilterInstance& instance, const LogoRectangle& frame);

// Pastes previousFill back over every masked pixel, border included, as the
// whole 32-bit word; keep pixels keep the current frame's colours.
void reuseFill(const FilterInstance& instance, const LogoRectangle& frame);

// passState becomes blur budgets: keep pixels 0, pixels of the first and
// second passes b2, every other masked pixel b3.
void mapBlurBudgets(FilterInstance& instance);

// The blur runs of a frame that reuses the fill, whose pass state is the
// keep mask: split by the start, again only when b2 or b3 has changed since.
// Writes the budget map into stageScratch to split it.
const int32_t* reuseFillBlurRuns(FilterInstance& instance);

// The iteration count of the fill blur: the larger of b2 and b3. A budget
// that is negative as a 32-bit number counts as 0 iterations rather than as
// an enormous unsigned count.
int32_t fillBlurIterations(const FilterInstance& instance);

}  // namespace vanisk
