// How strong the source's compression error is under the real logo, measured
// on the sampled frames.
#pragma once

#include <string>

namespace vanisk::tune {

struct TuneSamples;

struct CodecNoise {
    double sigma[3] = {0, 0, 0};  // red, green, blue, in levels
    std::string method;           // how it was measured, for the report
    int flatFrames = 0;           // frames whose ring was flat enough to predict the picture
};

// On frames whose ring around the logo is flat, the picture behind the logo
// is the ring's median x̂, and c − ((1 − α)·x̂ + α·L) under the visible parts
// of the logo is what the codec (and any error of the set) adds: σ is its
// robust spread. With too few such frames, a robust high-frequency estimate
// over the same pixels stands in.
CodecNoise estimateCodecNoise(const TuneSamples& samples);

}  // namespace vanisk::tune
