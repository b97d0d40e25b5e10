// The configuration callback: the modal dialog over one instance.
#pragma once

#include "host/host_records.h"

namespace vanisk {

int VD_CDECL configCallback(FilterActivation* activation, const FilterFunctions* functions, WindowHandle parent);

}  // namespace vanisk
