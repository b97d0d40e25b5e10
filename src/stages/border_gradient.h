// Replaces one border line of the rectangle by a straight ramp between the
// line's two corner pixels, so the measurement and the passes draw on the
// ramp instead of on that line's own pixels.
#pragma once

#include "filter/filter_instance.h"
#include "stages/logo_rectangle.h"

namespace vanisk {

// side 1 top row, 2 right column, 3 bottom row, 4 left column; any other
// value does nothing. The corners themselves are never written.
void applyBorderGradient(const FilterInstance& instance, const LogoRectangle& frame);

}  // namespace vanisk
