// The debug trace: the scene-change figures of the frame and the pass state
// before and after each interpolation pass, as plain text. Every function
// accepts a null file (the trace could not be opened) and then writes nothing.
#pragma once

#include <cstdint>
#include <cstdio>

#include "filter/filter_instance.h"

namespace vanisk {

struct TraceHeader {
    int32_t frameNumber;
    double blendFactor;
    uint32_t diffNs;
    uint32_t diffEw;
    int32_t scenePercent;
};

// Opens the trace file, truncated; null when it cannot be opened.
std::FILE* openDebugTrace();

// The frame line, the measurement lines when blendFactor is below 1, and the
// pass state as it stands (the copy of the keep mask).
void writeTraceHeader(std::FILE* trace, const FilterInstance& instance, const TraceHeader& header);

void writeFirstPassBlock(std::FILE* trace, const FilterInstance& instance, int32_t weight);
void writeSecondPassBlock(std::FILE* trace, const FilterInstance& instance, int32_t weight);

// One line per mask row from the bottom row up, "%2d" per value, then an
// empty line.
void writePassStateDump(std::FILE* trace, const FilterInstance& instance);

void closeDebugTrace(std::FILE* trace);

}  // namespace vanisk
