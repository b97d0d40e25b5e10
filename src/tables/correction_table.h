// The lookup table of colour correction from the black bitmap and the white level.
#pragma once

#include "filter/filter_instance.h"

namespace vanisk {

// Fills correctionLut from whiteLevel and the red component of blackKey.
void buildCorrectionTable(FilterInstance& instance);

}  // namespace vanisk
