#include <gtest/gtest.h>

#include <cstdint>

#include "tables/small_divisors.h"

namespace vanisk::test {
namespace {

// The multiplication against the division for every divisor of the table
// and the one past it, at the numerators where an error would show first:
// just below and at every multiple of d up to 255 * d, the largest allowed.
TEST(SmallDivisors, MultiplicationGivesTheQuotientOfEveryWeightedSum) {
    for (int32_t d = 1; d <= static_cast<int32_t>(kSmallDivisorCount); ++d) {
        for (int32_t multiple = 0; multiple <= 255; ++multiple) {
            for (const int32_t x : {multiple * d - 1, multiple * d, multiple * d + d / 2}) {
                if (x < 0 || x > 255 * d) continue;
                ASSERT_EQ(divideWeightedSum(x, d), x / d) << x << " / " << d;
            }
        }
    }
}

}  // namespace
}  // namespace vanisk::test
