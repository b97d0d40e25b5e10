// The module's one pseudo-random generator, shared by every instance.
//
// The C library's rand() differs between C libraries, so renders would differ
// between builds; this is the classic 32-bit linear congruential generator
// whose top bits give 0 .. 32767, the same on every build.
#pragma once

#include <cstdint>

namespace vanisk {

constexpr int kNoiseRandomMax = 32767;

void seedNoiseGenerator(uint32_t seed);

// The next number, 0 .. 32767.
int nextNoiseRandom();

// For a stage that draws many numbers in a row: it takes the state once,
// draws from its own copy (inline, so the state stays in a register) and
// hands the state back. The sequence is the one that nextNoiseRandom gives.
uint32_t takeNoiseGeneratorState();
void returnNoiseGeneratorState(uint32_t state);

constexpr uint32_t kNoiseMultiplier = 214013u;
constexpr uint32_t kNoiseIncrement = 2531011u;

inline uint32_t noiseStep(uint32_t state) { return state * kNoiseMultiplier + kNoiseIncrement; }

// The number a state gives: its top bits.
inline int noiseNumber(uint32_t state) { return static_cast<int>((state >> 16) & 0x7fffu); }

inline int drawNoiseRandom(uint32_t& state) {
    state = noiseStep(state);
    return noiseNumber(state);
}

// number % divisor for the generator's numbers (0 .. 32767) and any divisor
// from 2 to 2^31 - 1, by a 32-bit multiplication and a shift instead of a
// division, which would cost more than everything else the noise does per
// channel, and which vector units do not have.
//
// For a divisor d up to 32767, with k = 15 + ceil(log2 d) and
// reciprocal = floor(2^k / d) + 1 = 2^k / d + e (0 < e <= 1), the product
// number * reciprocal / 2^k exceeds number / d by less than
// 2^15 / 2^k <= 1 / d, which is what the fraction of number / d stays below
// 1 by: the floor is the exact quotient. The product stays below
// 2^15 * (2^16 + 1) < 2^32. A larger divisor exceeds every number, so the
// quotient is 0 (reciprocal 0).
struct NoiseRemainder {
    uint32_t divisor;
    uint32_t reciprocal;
    uint32_t shift;
};

inline NoiseRemainder noiseRemainderBy(uint32_t divisor) {
    if (divisor > static_cast<uint32_t>(kNoiseRandomMax)) return NoiseRemainder{divisor, 0, 0};
    uint32_t shift = 15;
    while ((uint32_t{1} << (shift - 15)) < divisor) ++shift;
    return NoiseRemainder{divisor, (uint32_t{1} << shift) / divisor + 1, shift};
}

inline int32_t remainderOf(int number, const NoiseRemainder& by) {
    const auto value = static_cast<uint32_t>(number);
    const uint32_t quotient = (value * by.reciprocal) >> by.shift;
    return static_cast<int32_t>(value - quotient * by.divisor);
}

}  // namespace vanisk
