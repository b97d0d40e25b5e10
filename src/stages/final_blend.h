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

// True when the run can leave the correction to the blend: the start built
// the correction tables, and the source rectangle, which still holds the
// frame as delivered when the blend runs, shares no byte with the
// destination's, which the stages before the blend rewrite.
bool blendLooksUpCorrection(const FilterInstance& instance, const LogoRectangle& destination,
                            const LogoRectangle& source);

// applyFinalBlend with the corrected colours looked up in the correction
// tables from the source frame as each masked pixel is blended, instead of
// read from correctedColours: one walk of the masked pixels instead of two,
// and no colour stored between them. Only where blendLooksUpCorrection;
// correctedColours is left as it was.
void applyCorrectingBlend(FilterInstance& instance, const LogoRectangle& destination, const LogoRectangle& source,
                          double blendFactor);

// The same blend, each mix computed: the plain version of the table.
void applyFinalBlendComputed(const FilterInstance& instance, const LogoRectangle& destination,
                             const LogoRectangle& source, double blendFactor);

}  // namespace vanisk
