// A 1080p clip for timing the extraction: a few distinct frames rendered
// once (the generator is far slower than the extraction), handed over in
// turn as many times as the case asks for.
#pragma once

#include <cstdint>
#include <vector>

#include "extract/extraction.h"
#include "extract/support/synthetic_clip.h"

namespace vanisk::extract::test {

struct BenchmarkFrames {
    ClipSpec clip;  // 1920 x 1080, a translucent box under opaque text at 1500, 50
    std::vector<std::vector<uint8_t>> frames;
};

BenchmarkFrames makeBenchmarkFrames(int distinct = 48);

// `total` frames, numbered 0 .. total - 1, cycling through the distinct ones.
FramePass benchmarkPass(const BenchmarkFrames& frames, int total);

}  // namespace vanisk::extract::test
