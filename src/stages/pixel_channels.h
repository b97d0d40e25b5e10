// The colour channels of a frame pixel, as the stages compute with them.
#pragma once

#include <cstdint>

#include "filter/filter_instance.h"
#include "tables/small_divisors.h"

namespace vanisk {

// R, G and B of a pixel, each 0 .. 255 when read from a frame: the record's
// colour triple under the name the stages compute with.
using Channels = RgbColour;

// The top byte of a frame pixel means nothing and is dropped.
inline Channels splitPixel(Pixel32 pixel) {
    return Channels{static_cast<int32_t>((pixel >> 16) & 0xffu), static_cast<int32_t>((pixel >> 8) & 0xffu),
                    static_cast<int32_t>(pixel & 0xffu)};
}

// Every pixel the filter composes has a top byte of 0.
inline Pixel32 composePixel(int32_t red, int32_t green, int32_t blue) {
    return static_cast<Pixel32>(red) << 16 | static_cast<Pixel32>(green) << 8 | static_cast<Pixel32>(blue);
}

inline Pixel32 composePixel(const Channels& channels) {
    return composePixel(channels.red, channels.green, channels.blue);
}

inline int32_t absoluteDifference(int32_t a, int32_t b) { return a > b ? a - b : b - a; }

inline int32_t clampToByte(int32_t value) { return value < 0 ? 0 : (value > 255 ? 255 : value); }

// Interpolation between two partners on opposite sides of a pixel, at
// distances dp and dq (at least 1 each): each is weighted by the other's
// distance, so the nearer one weighs more. Operands are never negative, so
// the truncating division rounds down; each weighted sum is at most
// 255 * (dp + dq), so it divides by multiplication.
inline Channels pairInterpolation(const Channels& p, int32_t dp, const Channels& q, int32_t dq) {
    const int32_t sum = dp + dq;
    return Channels{divideWeightedSum(p.red * dq + q.red * dp, sum),
                    divideWeightedSum(p.green * dq + q.green * dp, sum),
                    divideWeightedSum(p.blue * dq + q.blue * dp, sum)};
}

// The partners agree when every channel differs by strictly less than t.
inline bool agreeWithin(const Channels& p, const Channels& q, int32_t threshold) {
    return absoluteDifference(p.red, q.red) < threshold && absoluteDifference(p.green, q.green) < threshold &&
           absoluteDifference(p.blue, q.blue) < threshold;
}

}  // namespace vanisk
