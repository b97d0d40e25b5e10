// How close a filtered logo area is to the clean clip: PSNR over the
// rectangle and all frames, and the flicker the filtering adds.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "burnt_logo.h"

namespace vanisk::quality {

struct AreaScore {
    double psnr = 0;     // dB over R, G and B of the rectangle in every frame
    double flicker = 0;  // mean |(o_t − o_t−1) − (c_t − c_t−1)| in levels over the rectangle
    std::size_t frames = 0;
    // The same over the frames of the subset asked for (PSNR over them, the
    // flicker of each against the frame before it), when one was.
    double subsetPsnr = 0;
    double subsetFlicker = 0;
    std::size_t subsetFrames = 0;
};

// Inclusive frame ranges, counted from 0.
using FrameRanges = std::vector<std::pair<std::size_t, std::size_t>>;

// Scores the frames on `stream` (BGRA, `frameWidth` x `frameHeight`, the
// rectangle's top-left at `atX`, `atY`) against `clean`, the clean clip's
// rectangle frames (BGRA, rectangle-sized, back to back). The counts of
// frames must match. With `keep` set, the rectangle's frames are written
// there as they are scored, for pictures. `subset` (may be empty) names
// frames scored apart as well.
AreaScore scoreStream(std::FILE* stream, const std::string& streamName, int32_t frameWidth, int32_t frameHeight,
                      int32_t atX, int32_t atY, const Rectangle& rectangle, const std::vector<uint8_t>& clean,
                      std::FILE* keep, const FrameRanges& subset = {});

}  // namespace vanisk::quality
