// The median and quantiles of a list of values, for the fits' robust choices.
#pragma once

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace vanisk::extract {

// The value at `share` (0..1) of the sorted list: the upper median for 0.5;
// 0 for an empty list.
inline double quantile(std::vector<double> values, double share) {
    if (values.empty()) return 0;
    const size_t at = std::min(values.size() - 1, static_cast<size_t>(share * static_cast<double>(values.size())));
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(at), values.end());
    return values[at];
}

// The upper median: the value at index size / 2 of the sorted list.
inline double median(std::vector<double> values) { return quantile(std::move(values), 0.5); }

}  // namespace vanisk::extract
