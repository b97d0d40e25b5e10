// The run callback: one call per frame.
#pragma once

#include "abi/host_records.h"

namespace vanisk {

int VD_CDECL runCallback(const FilterActivation* activation, const FilterFunctions* functions);

// The callback's work: copies the source frame into the destination and, for
// a frame inside the frame window, rewrites the logo rectangle in place.
void processFrame(const FilterActivation& activation);

}  // namespace vanisk
