/*
 * Writes a frame's figures and its pass state as plain text to a stream the caller holds between
 * calls. The header and both pass blocks end in the same dump of passState, printed as it stands
 * at the call, so each block has to be written before a later stage changes that array.
 */
#include "stages/debug_trace.h"

#include "platform/platform.h"

namespace vanisk {

std::FILE* openDebugTrace() { return platform::openTraceFile(); }

void writePassStateDump(std::FILE* trace, const FilterInstance& instance) {
    if (trace == nullptr) return;
    const int32_t width = instance.maskWidth;
    for (int32_t m = 0; m < instance.maskHeight; ++m) {
        // The offset is widened before the multiplication, so a large mask cannot overflow 32
        // bits.
        const int32_t* row = instance.passState + static_cast<std::ptrdiff_t>(m) * width;
        // Two is a minimum width: a value of three characters shifts the columns after it.
        for (int32_t j = 0; j < width; ++j) std::fprintf(trace, "%2d", row[j]);
        std::fputs("\n", trace);
    }
    std::fputs("\n", trace);
}

void writeTraceHeader(std::FILE* trace, const FilterInstance& instance, const TraceHeader& header) {
    if (trace == nullptr) return;
    std::fprintf(trace, "Frame: %d\n", header.frameNumber);
    if (header.blendFactor < 1.0) {
        // The sums are unsigned but have always been printed as signed numbers.
        std::fprintf(trace, "Diff_ns: %5d Diff_ew: %5d\n", static_cast<int32_t>(header.diffNs),
                     static_cast<int32_t>(header.diffEw));
        std::fprintf(trace, "Scene Change: %d\n", header.scenePercent);
    }
    std::fputs("Bitmap mask:\n\n", trace);
    writePassStateDump(trace, instance);
}

void writeFirstPassBlock(std::FILE* trace, const FilterInstance& instance, int32_t weight) {
    if (trace == nullptr) return;
    std::fprintf(trace, "First pass:  Weight = %d\n\n", weight);
    writePassStateDump(trace, instance);
}

void writeSecondPassBlock(std::FILE* trace, const FilterInstance& instance, int32_t weight) {
    if (trace == nullptr) return;
    std::fprintf(trace, "2nd pass:  Weight = %d\n\n", weight);
    writePassStateDump(trace, instance);
}

void closeDebugTrace(std::FILE* trace) {
    // A failed open leaves null here, which fclose must not be given.
    if (trace != nullptr) std::fclose(trace);
}

}  // namespace vanisk
