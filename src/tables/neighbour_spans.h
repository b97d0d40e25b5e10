// For every masked interior pixel: the distance and frame byte offset of the
// nearest keep pixel below, right, above and left of it.
#pragma once

#include "filter/start_report.h"
#include "abi/host_records.h"
#include "filter/filter_instance.h"

namespace vanisk {

// Fills the spans of the interior masked pixels of `keepMask`, with offsets
// for the source frame's height and pitch. Returns 0, or 1 when a masked
// interior pixel is not enclosed; `report`, when given, says which and where.
int buildNeighbourSpans(const FilterInstance& instance, const int32_t* keepMask, NeighbourSpan* spans,
                        const FilterActivation& activation, StartReport* report = nullptr);

}  // namespace vanisk
