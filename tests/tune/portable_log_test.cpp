#include "tune/portable_log.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

namespace vanisk::tune {
namespace {

int64_t ulpsApart(double a, double b) {
    int64_t bitsA = 0;
    int64_t bitsB = 0;
    std::memcpy(&bitsA, &a, sizeof a);
    std::memcpy(&bitsB, &b, sizeof b);
    return bitsA > bitsB ? bitsA - bitsB : bitsB - bitsA;
}

// The noise's radii (just above 0 to just below 1) and the dB of every
// mean square error a frame can give, with both ends of the mantissa range
// where the series is longest.
TEST(PortableLog, StaysWithinThreeUlpOfTheLibraryLogarithm) {
    const double values[] = {1e-300, 1e-16, 0x1p-52, 0.001, 0.25, 0.5,       0.70710678118654746,
                             0.70710678118654757, 0.9, 0.999999, 1.0, 1.000001, 1.41421356, 2.0,
                             10.0, 65025.0, 65025.0 / 1e-6, 1e300};
    for (double x : values) EXPECT_LE(ulpsApart(portableLog(x), std::log(x)), 3) << x;
    EXPECT_EQ(portableLog(1.0), 0.0);
    for (int k = -60; k <= 60; ++k) EXPECT_LE(ulpsApart(portableLog(std::ldexp(1.0, k)), std::log(std::ldexp(1.0, k))), 1) << k;

    double x = 1e-9;
    for (int step = 0; step < 20000; ++step, x *= 1.0013)
        ASSERT_LE(ulpsApart(portableLog(x), std::log(x)), 3) << x;
}

}  // namespace
}  // namespace vanisk::tune
