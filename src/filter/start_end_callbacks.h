// The start and end callbacks: processing begins and ends.
#pragma once

#include "filter/start_report.h"
#include "abi/host_records.h"
#include "filter/filter_instance.h"

namespace vanisk {

// Lowers the position so the rectangle of the loaded set ends inside a frame
// of this size. The settings themselves change, so the dialog and the saved
// line show the result; a host that wants to know where the start will put
// the logo fits a copy the same way.
void fitLogoRectangle(FilterInstance& instance, int32_t frameWidth, int32_t frameHeight);

// The start callback's work, with a report of why it failed when asked for.
int startInstance(FilterInstance& instance, const FilterActivation& activation, StartReport* report);

// Releases every bitmap block and table of the instance.
void releaseInstanceBlocks(FilterInstance& instance);

int VD_CDECL startCallback(FilterActivation* activation, const FilterFunctions* functions);
int VD_CDECL endCallback(FilterActivation* activation, const FilterFunctions* functions);

}  // namespace vanisk
