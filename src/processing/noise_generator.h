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

// Three steps at once, modulo 2^32: s -> a^3 s + c (a^2 + a + 1). A stage that
// draws three numbers per item can follow every third state in three
// interleaved sequences; each draw then no longer waits for the one before,
// and the numbers are exactly those of the one sequence.
constexpr uint32_t kNoiseMultiplierCubed = kNoiseMultiplier * kNoiseMultiplier * kNoiseMultiplier;
constexpr uint32_t kNoiseIncrementOfThree =
    kNoiseIncrement * (kNoiseMultiplier * kNoiseMultiplier + kNoiseMultiplier + 1u);

inline uint32_t noiseThreeSteps(uint32_t state) { return state * kNoiseMultiplierCubed + kNoiseIncrementOfThree; }

// number % divisor for the generator's numbers (0 .. 32767) and any divisor
// from 2 to 2^31 - 1, by one multiplication instead of a division, which
// would cost more than everything else the noise does per channel.
//
// With reciprocal = floor(2^32 / d) + 1 = 2^32 / d + e (0 < e <= 1), the
// product number * reciprocal / 2^32 exceeds number / d by less than
// 2^15 / 2^32 = 2^-17. While d <= 2^17 that is below the 1/d that the
// fraction of number / d stays below 1 by, so the floor is the exact
// quotient; for a larger d both quotients are 0.
struct NoiseRemainder {
    uint32_t divisor;
    uint64_t reciprocal;
};

inline NoiseRemainder noiseRemainderBy(uint32_t divisor) {
    return NoiseRemainder{divisor, (uint64_t{1} << 32) / divisor + 1};
}

inline int32_t remainderOf(int number, const NoiseRemainder& by) {
    const uint32_t value = static_cast<uint32_t>(number);
    const auto quotient = static_cast<uint32_t>((value * by.reciprocal) >> 32);
    return static_cast<int32_t>(value - quotient * by.divisor);
}

}  // namespace vanisk
