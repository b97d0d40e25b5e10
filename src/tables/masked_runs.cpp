/*
 * Condenses the keep mask into one flat list of column pairs plus the position where each row's
 * pairs begin, running the same scan twice, first to size the list and then to fill it, so that
 * the count and the writes agree.
 */
#include "tables/masked_runs.h"

#include <cstdlib>

namespace vanisk {

namespace {

// Calls `run(first, end)` for every run of masked pixels of row m.
template <typename Run>
void forEachRun(const FilterInstance& instance, int32_t m, Run run) {
    const int32_t width = instance.maskWidth;
    const int32_t* keep = instance.keepMask + static_cast<std::ptrdiff_t>(m) * width;
    int32_t j = 0;
    while (j < width) {
        if (keep[j] != 0) {
            ++j;
            continue;
        }
        const int32_t first = j;
        while (j < width && keep[j] == 0) ++j;
        run(first, j);
    }
}

}  // namespace

bool buildMaskedRuns(FilterInstance& instance) {
    const int32_t height = instance.maskHeight;
    std::size_t runs = 0;
    for (int32_t m = 0; m < height; ++m) forEachRun(instance, m, [&runs](int32_t, int32_t) { ++runs; });
    // The spare pair keeps the request above zero bytes when the mask has no masked pixels, where
    // calloc may return null and pass for a failure.
    instance.maskedRuns = static_cast<int32_t*>(std::calloc(2 * runs + 2, sizeof(int32_t)));
    instance.maskedRunRowStarts = static_cast<int32_t*>(std::calloc(static_cast<std::size_t>(height) + 1, sizeof(int32_t)));
    if (instance.maskedRuns == nullptr || instance.maskedRunRowStarts == nullptr) return false;
    int32_t next = 0;
    for (int32_t m = 0; m < height; ++m) {
        instance.maskedRunRowStarts[m] = next;
        forEachRun(instance, m, [&instance, &next](int32_t first, int32_t end) {
            instance.maskedRuns[2 * next] = first;
            instance.maskedRuns[2 * next + 1] = end;
            ++next;
        });
    }
    // This closing entry lets the last row's count be taken as a difference, like the other rows'.
    instance.maskedRunRowStarts[height] = next;
    return true;
}

}  // namespace vanisk
