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

}  // namespace vanisk
