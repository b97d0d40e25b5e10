#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "support/processing_scenario.h"
#include "tables/masked_runs.h"

namespace vanisk::test {
namespace {

std::vector<int32_t> runsOf(const FilterInstance& instance, int32_t m) {
    const RowRuns runs = maskedRunsOfRow(instance, m);
    return std::vector<int32_t>(runs.first, runs.first + 2 * runs.count);
}

// Every run of masked pixels of a row, edges included, as (first, end)
// pairs in column order; rows without one have none.
TEST(MaskedRuns, ListEveryRunOfEveryRow) {
    Scenario s(7, 4);
    s.useMask({"#.#...#", ".#.#..#", ".......", "..##..#"});
    ASSERT_EQ(s.start(), 0);
    EXPECT_EQ(runsOf(*s.instance, 0), (std::vector<int32_t>{2, 4, 6, 7}));
    EXPECT_EQ(runsOf(*s.instance, 1), (std::vector<int32_t>{}));
    EXPECT_EQ(runsOf(*s.instance, 2), (std::vector<int32_t>{1, 2, 3, 4, 6, 7}));
    EXPECT_EQ(runsOf(*s.instance, 3), (std::vector<int32_t>{0, 1, 2, 3, 6, 7}));
}

}  // namespace
}  // namespace vanisk::test
