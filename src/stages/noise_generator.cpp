/*
 * Keeps the shared generator state; numbers drawn here between a take and its return are lost to
 * the returned state.
 */
#include "stages/noise_generator.h"

namespace vanisk {

namespace {
uint32_t generatorState = 1;
}

void seedNoiseGenerator(uint32_t seed) { generatorState = seed; }

int nextNoiseRandom() { return drawNoiseRandom(generatorState); }

uint32_t takeNoiseGeneratorState() { return generatorState; }

void returnNoiseGeneratorState(uint32_t state) { generatorState = state; }

}  // namespace vanisk
