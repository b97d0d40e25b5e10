// The per-pixel tables that frame processing reads, built once per start.
#pragma once

#include "bitmaps/start_report.h"
#include "host/host_records.h"
#include "instance/filter_instance.h"

namespace vanisk {

// Allocates and fills every table from the loaded set, the placement and the
// frame geometry. Returns 0, or 1 when a table cannot be allocated or the
// mask does not enclose an interior masked pixel (`report` says which).
int buildStartupTables(FilterInstance& instance, const FilterActivation& activation, StartReport* report = nullptr);

// Writes the feather rings into featherMap (which already holds bb everywhere).
void drawFeatherRings(FilterInstance& instance);

// Releases every per-pixel table and empties its reference.
void releaseStartupTables(FilterInstance& instance);

}  // namespace vanisk
