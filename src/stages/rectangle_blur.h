// The feathered blur of the whole rectangle, after the blend.
#pragma once

#include "filter/filter_instance.h"
#include "stages/kernels/blur_kernels.h"
#include "stages/logo_rectangle.h"

namespace vanisk {

// The budgeted blur over the rectangle with featherMap as budgets and bb
// iterations; a bb of 0 or less (negative only from out-of-range settings)
// means no blur.
void applyRectangleBlur(FilterInstance& instance, const LogoRectangle& destination, const BlurKernels& kernels);

// The feather map's blur runs for bb: split by the start, again only when bb
// has changed since.
const int32_t* featherBlurRunsFor(FilterInstance& instance);

}  // namespace vanisk
