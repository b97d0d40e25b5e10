// A first choice of the filter's settings for an extracted set, by rules:
// a translucent logo whose correction restores the picture with little noise
// keeps it (high strength, no blur); a noisy (compressed) source, an opaque
// logo or one with many pixels the fit could not explain is mostly rebuilt
// (low strength).
#pragma once

#include <cstdint>

#include "extract/logo_set.h"

namespace vanisk::extract {

// The filter's setting names: strength `alpha`, the blur budgets `bb`, `b2`,
// `b3`, and the frame window `startFrame` .. `endFrame` (0 and 0: the whole clip).
struct ProposedSettings {
    int alpha = 0;
    int bb = 10;
    int b2 = 5;
    int b3 = 20;
    int64_t startFrame = 0;
    int64_t endFrame = 0;
};

ProposedSettings proposeSettings(const LogoSet& set, int64_t windowStart, int64_t windowEnd);

}  // namespace vanisk::extract
