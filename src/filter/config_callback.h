// The configuration callback: the modal dialog over one instance.
#pragma once

#include "abi/host_records.h"
#include "filter/filter_instance.h"

namespace vanisk {

int VD_CDECL configCallback(FilterActivation* activation, const FilterFunctions* functions, WindowHandle parent);

// The callback's work: snapshot, modal dialog, and the restore after
// anything but "OK". Returns 0 after "OK", 1 otherwise.
int configureInstance(FilterInstance& instance, PreviewInterface* preview, void* moduleInstance, WindowHandle parent);

// Brings back every field of the snapshot. The blocks the instance owns now
// are released first and every block reference is left empty, since the
// snapshot's own references may have been released meanwhile.
void restoreFromSnapshot(FilterInstance& instance, const FilterInstance& snapshot);

}  // namespace vanisk
