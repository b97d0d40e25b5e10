// The per-pixel tables that frame processing reads, built once per start.
#pragma once

#include "filter/start_report.h"
#include "abi/host_records.h"
#include "filter/filter_instance.h"

namespace vanisk {

// Allocates and fills every table from the loaded set, the placement and the
// frame geometry. Returns 0, or 1 when a table cannot be allocated or the
// mask does not enclose an interior masked pixel (`report` says which).
int buildStartupTables(FilterInstance& instance, const FilterActivation& activation, StartReport* report = nullptr);

// Writes the feather rings into featherMap (which already holds bb everywhere).
void drawFeatherRings(FilterInstance& instance);

// Calls `visit` with a reference to every per-pixel table pointer of the
// instance: the one list that releasing and forgetting the tables share.
template <typename Visit>
void visitStartupTables(FilterInstance& instance, Visit visit) {
    visit(instance.neighbourSpans);
    visit(instance.keepMask);
    visit(instance.colEdgeMap);
    visit(instance.rowEdgeMap);
    visit(instance.blurWorkA);
    visit(instance.blurWorkB);
    visit(instance.correctedColours);
    visit(instance.previousFill);
    visit(instance.passState);
    visit(instance.featherMap);
    visit(instance.stageScratch);
    visit(instance.edgePixels);
    visit(instance.correctionTables);
    visit(instance.correctionEntries);
    visit(instance.correctionRowStarts);
    visit(instance.blendTable);
    visit(instance.maskedRuns);
    visit(instance.maskedRunRowStarts);
    visit(instance.frameBlurRuns);
    visit(instance.reuseBlurRuns);
    visit(instance.featherBlurRuns);
}

// Releases every per-pixel table and empties its reference.
void releaseStartupTables(FilterInstance& instance);

// Empties every table reference without releasing anything: for a record
// whose references were copied from elsewhere and are not its own.
void forgetStartupTables(FilterInstance& instance);

}  // namespace vanisk
