/*
 * Builds the tables that depend on the mask, the bitmaps and the frame geometry, and takes them
 * down again. All fixed-size tables are allocated first, then filled in order of dependence: the
 * keep mask comes first, since the spans, edge maps, masked runs, pass state and correction
 * entries are derived from it. The instance owns the results. A failed build leaves what it has
 * allocated in the instance, where releaseStartupTables can free it.
 */
#include "tables/startup_tables.h"

#include <cstdint>
#include <cstdlib>

#include "tables/neighbour_spans.h"
#include "tables/correction_table.h"
#include "tables/masked_runs.h"
#include "stages/budgeted_blur.h"
#include "stages/fill_reuse.h"
#include "stages/interpolation_passes.h"
#include "stages/rectangle_blur.h"

namespace vanisk {

namespace {

// The old pointer is overwritten without being freed, so tables from an earlier start must be
// released before a new build. The memory comes zero-filled, which the later steps use for entries
// they do not write.
template <typename T>
bool allocateTable(T*& table, std::size_t count) {
    table = static_cast<T*>(std::calloc(count, sizeof(T)));
    return table != nullptr;
}

template <typename T>
void releaseTable(T*& table) {
    std::free(table);
    table = nullptr;
}

// A pixel that equals the key in all three channels becomes 1, keep; one that differs in any
// channel becomes 0, masked. The bitmap stores its bytes as blue, green, red.
void buildKeepMask(FilterInstance& instance) {
    const int width = instance.maskWidth;
    const RgbColour key = instance.interpKey;
    for (int i = 0; i < instance.maskHeight; ++i) {
        const uint8_t* pixel = instance.interpBitmap.pixels + i * instance.maskStride;
        for (int j = 0; j < width; ++j, pixel += 3) {
            const bool isKey = pixel[0] == key.blue && pixel[1] == key.green && pixel[2] == key.red;
            instance.keepMask[i * width + j] = isKey ? 1 : 0;
        }
    }
}

// Marks land on the masked side of a boundary, never on the keep pixel: -1 where the masked run
// starts, 1 where it ends. A row with keep values 1 0 0 1 gives 0 -1 1 0. A run of one pixel, 1 0
// 1, gives 0 1 0, because its end is written after its start.
void buildEdgeMaps(FilterInstance& instance) {
    const int width = instance.maskWidth;
    const int height = instance.maskHeight;
    const int32_t* keep = instance.keepMask;
    const std::size_t count = static_cast<std::size_t>(width) * height;
    for (std::size_t k = 0; k < count; ++k) {
        instance.rowEdgeMap[k] = 0;
        instance.colEdgeMap[k] = 0;
    }
    for (int i = 0; i < height; ++i) {
        for (int j = 1; j < width; ++j) {
            const int k = i * width + j;
            if (keep[k] == keep[k - 1]) continue;
            if (keep[k] == 0) {
                instance.rowEdgeMap[k] = -1;
            } else {
                instance.rowEdgeMap[k - 1] = 1;
            }
        }
    }
    for (int j = 0; j < width; ++j) {
        for (int i = 1; i < height; ++i) {
            const int k = i * width + j;
            if (keep[k] == keep[k - width]) continue;
            if (keep[k] == 0) {
                instance.colEdgeMap[k] = -1;
            } else {
                instance.colEdgeMap[k - width] = 1;
            }
        }
    }
    // A pixel marked in both maps counts once. This total includes the rectangle's border, while
    // edgePixels and interiorEdgeCount below leave the border out, so the two counts can differ.
    int32_t edges = 0;
    for (std::size_t k = 0; k < count; ++k) {
        if (instance.rowEdgeMap[k] != 0 || instance.colEdgeMap[k] != 0) ++edges;
    }
    instance.edgeCount = edges;
    int32_t interiorEdges = 0;
    for (int i = 1; i <= height - 2; ++i) {
        for (int j = 1; j <= width - 2; ++j) {
            const int k = i * width + j;
            // Stores the pixel's index in the rectangle, in row order. There is at most one entry
            // per pixel, so the table of one entry per mask pixel cannot overflow.
            if (instance.rowEdgeMap[k] != 0 || instance.colEdgeMap[k] != 0) instance.edgePixels[interiorEdges++] = k;
        }
    }
    instance.interiorEdgeCount = interiorEdges;
}

}  // namespace

void drawFeatherRings(FilterInstance& instance) {
    const int width = instance.maskWidth;
    const int height = instance.maskHeight;
    const int32_t feather = instance.feather;
    // Besides skipping needless work, this guards the division by feather below.
    if (feather <= 0) return;
    // Integer division rounds the step down: bb 100 and feather 3 give a step of 33 and ring
    // values 33, 66 and 99 from the outside in, while pixels that no ring reaches keep 100.
    const int32_t step = instance.bb / feather;
    int32_t* map = instance.featherMap;
    // Past the larger side every range is empty, so a huge feather costs nothing.
    const int32_t rings = feather < (width > height ? width : height) ? feather : (width > height ? width : height);
    for (int32_t k = 0; k < rings; ++k) {
        const int32_t value = step * (k + 1);
        // A ring row or column that falls outside the rectangle is skipped.
        if (k < height) {
            for (int j = k; j <= width - 1 - k; ++j) map[k * width + j] = value;
        }
        if (height - 1 - k >= 0) {
            for (int j = k; j <= width - 1 - k; ++j) map[(height - 1 - k) * width + j] = value;
        }
        if (k < width) {
            for (int i = k; i <= height - 1 - k; ++i) map[i * width + k] = value;
        }
        if (width - 1 - k >= 0) {
            for (int i = k; i <= height - 1 - k; ++i) map[i * width + (width - 1 - k)] = value;
        }
    }
}

int buildStartupTables(FilterInstance& instance, const FilterActivation& activation, StartReport* report) {
    const std::size_t count = static_cast<std::size_t>(instance.maskWidth) * instance.maskHeight;
    const std::size_t runTable = blurRunTableSize(instance.maskWidth, instance.maskHeight);
    const std::size_t blurCells = blurWorkCells(instance.maskWidth, instance.maskHeight);
    // The chain stops at the first allocation that fails, leaving the later pointers as they were.
    // An instance must therefore start with null table pointers, or a release after the failure
    // would free stale ones.
    const bool allocated = allocateTable(instance.blurWorkA, blurCells) && allocateTable(instance.blurWorkB, blurCells) &&
                           allocateTable(instance.correctedColours, count) &&
                           allocateTable(instance.previousFill, count) && allocateTable(instance.passState, count) &&
                           allocateTable(instance.featherMap, count) && allocateTable(instance.keepMask, count) &&
                           allocateTable(instance.colEdgeMap, count) && allocateTable(instance.rowEdgeMap, count) &&
                           allocateTable(instance.neighbourSpans, count) &&
                           allocateTable(instance.stageScratch, passScratchSize(instance.maskWidth, instance.maskHeight)) &&
                           allocateTable(instance.edgePixels, count) &&
                           allocateTable(instance.blendTable, kBlendTableSize) &&
                           allocateTable(instance.frameBlurRuns, runTable) &&
                           allocateTable(instance.reuseBlurRuns, runTable) &&
                           allocateTable(instance.featherBlurRuns, runTable);
    if (!allocated) {
        if (report != nullptr) report->failure = StartFailure::OutOfMemory;
        return 1;
    }

    instance.interiorEdgeCount = 0;
    instance.blendTableFactor = 0.0;
    buildKeepMask(instance);
    if (instance.interpMaskKind == kMaskBitmap || instance.interpMaskKind == kMaskBlackBitmap) {
        // The report is filled in by the callee here, whereas the out-of-memory exits set it
        // themselves.
        if (buildNeighbourSpans(instance, instance.keepMask, instance.neighbourSpans, activation, report) != 0) {
            return 1;
        }
        buildEdgeMaps(instance);
    } else if (instance.interpMaskKind == kMaskExperimental) {
        // In this mode no pixel counts as masked, so the runs and correction entries built further
        // down come out empty, and there is no enclosure to check.
        for (std::size_t k = 0; k < count; ++k) instance.keepMask[k] = 1;
        instance.edgeCount = static_cast<int32_t>(count);
    }

    // Has to follow the branches above, because the experimental kind replaces the keep mask.
    if (!buildMaskedRuns(instance)) {
        if (report != nullptr) report->failure = StartFailure::OutOfMemory;
        return 1;
    }

    for (std::size_t k = 0; k < count; ++k) {
        // The rings drawn below overwrite only part of the map, so the full value must be in place
        // before them.
        instance.featherMap[k] = instance.bb;
        instance.previousFill[k] = 0;
    }
    drawFeatherRings(instance);
    // The pass state holds the keep mask between frames; the frames that run
    // the passes put it back.
    for (std::size_t k = 0; k < count; ++k) instance.passState[k] = instance.keepMask[k];
    instance.reuseRunsSplit = 0;
    instance.featherRunsSplit = 0;
    reuseFillBlurRuns(instance);
    featherBlurRunsFor(instance);

    // The order matters: in this mode the per-channel tables of the next call are copied out of
    // correctionLut.
    if (instance.correctionMode == kCorrectionBlackAndWhiteLevel) buildCorrectionTable(instance);
    // Running out of memory or needing too many tables does not fail the start here; the call then
    // leaves its tables empty.
    buildMaskedPixelCorrection(instance);
    return 0;
}

// Works on a partly built instance and when called twice, since freeing a null pointer does
// nothing and each pointer is null afterwards.
void releaseStartupTables(FilterInstance& instance) {
    visitStartupTables(instance, [](auto*& table) { releaseTable(table); });
    instance.interiorEdgeCount = 0;
}

// After this, releasing the copied record frees nothing that the other record still uses.
void forgetStartupTables(FilterInstance& instance) {
    visitStartupTables(instance, [](auto*& table) { table = nullptr; });
    instance.interiorEdgeCount = 0;
}

}  // namespace vanisk
