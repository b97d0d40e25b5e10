// The blend of the fill with the frame's own (or corrected) colours, the
// first of the last stages of every processed frame.
#pragma once

#include "filter/filter_instance.h"
#include "stages/logo_rectangle.h"

namespace vanisk {

// Mixes every masked pixel with its reference colour, weighted by
// blendFactor: the corrected colour when a correction mode is active, the
// source frame otherwise. Keep pixels are never touched. The mix of each
// channel is looked up in blendTable, which is built first when it holds
// another factor.
void applyFinalBlend(FilterInstance& instance, const LogoRectangle& destination, const LogoRectangle& source,
                     double blendFactor);

// The same blend, each mix computed: the plain version of the table.
void applyFinalBlendComputed(const FilterInstance& instance, const LogoRectangle& destination,
                             const LogoRectangle& source, double blendFactor);

}  // namespace vanisk
