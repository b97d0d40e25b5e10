// The run callback: one call per frame.
#pragma once

#include "host/host_records.h"

namespace vanisk {

int VD_CDECL runCallback(const FilterActivation* activation, const FilterFunctions* functions);

}  // namespace vanisk
