/*
 * Each draw first advances the one state that seeding replaces.
 */
#include "processing/noise_generator.h"

namespace vanisk {

namespace {
uint32_t generatorState = 1;
}

void seedNoiseGenerator(uint32_t seed) { generatorState = seed; }

int nextNoiseRandom() {
    // Unsigned overflow wraps modulo 2^32; state 1 becomes 2745024, giving 41.
    generatorState = generatorState * 214013u + 2531011u;
    return static_cast<int>((generatorState >> 16) & 0x7fffu);
}

}  // namespace vanisk
