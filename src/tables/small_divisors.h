// Exact division by the small distance sums of the interpolations, as a
// multiplication: the passes and the scene measurement divide three channel
// sums per pixel by a sum of distances, and a division costs as much as
// everything else they do per channel.
#pragma once

#include <array>
#include <cstdint>

namespace vanisk {

// For 2 <= d < kSmallDivisorCount, reciprocal = floor(2^32 / d) + 1 =
// (2^32 + e) / d with 0 < e <= d. For 0 <= x <= 255 * d (a weighted sum of
// channel values whose weights sum to d), x * reciprocal / 2^32 exceeds
// x / d by x * e / (d * 2^32) <= 255 * d * d / (d * 2^32) < 1 / d, which is
// what the fraction of x / d stays below 1 by, as 255 * d * d < 2^32: the
// floor is the exact quotient.
constexpr uint32_t kSmallDivisorCount = 4097;

constexpr std::array<uint32_t, kSmallDivisorCount> smallDivisorReciprocals() {
    std::array<uint32_t, kSmallDivisorCount> reciprocals{};
    for (uint32_t d = 2; d < kSmallDivisorCount; ++d) {
        reciprocals[d] = static_cast<uint32_t>((uint64_t{1} << 32) / d + 1);
    }
    return reciprocals;
}

inline constexpr std::array<uint32_t, kSmallDivisorCount> kSmallDivisorReciprocals = smallDivisorReciprocals();

// x / d, truncated, for 0 <= x <= 255 * d and d >= 1; a divisor beyond the
// table (a mask thousands of pixels across) divides, and so does 1, whose
// reciprocal would not fit (no distance sum is below 2).
inline int32_t divideWeightedSum(int32_t x, int32_t d) {
    const auto value = static_cast<uint32_t>(x);
    const auto divisor = static_cast<uint32_t>(d);
    if (divisor >= kSmallDivisorCount || divisor < 2) return static_cast<int32_t>(value / divisor);
    return static_cast<int32_t>((uint64_t{value} * kSmallDivisorReciprocals[divisor]) >> 32);
}

}  // namespace vanisk
