// The runs of masked pixels of every rectangle row, for the stages that
// touch masked pixels only (the fill's reuse, the final blend): they walk
// the runs instead of testing the keep mask pixel by pixel.
#pragma once

#include "filter/filter_instance.h"

namespace vanisk {

// Allocates and fills maskedRuns and maskedRunRowStarts from keepMask.
// Returns false when memory runs out.
bool buildMaskedRuns(FilterInstance& instance);

// The runs of row m: pairs (first column, column past the end) from
// maskedRuns[2 * start] to maskedRuns[2 * end].
struct RowRuns {
    const int32_t* first;  // first, end, first, end, ...
    int32_t count;
};

inline RowRuns maskedRunsOfRow(const FilterInstance& instance, int32_t m) {
    const int32_t start = instance.maskedRunRowStarts[m];
    return RowRuns{instance.maskedRuns + 2 * static_cast<std::ptrdiff_t>(start),
                   instance.maskedRunRowStarts[m + 1] - start};
}

}  // namespace vanisk
