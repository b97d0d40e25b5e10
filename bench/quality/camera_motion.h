// Whether the camera moves at a frame, judged from the clean clip alone:
// the shift of the picture around the logo's rectangle between a frame and
// the frames a few steps before and after it. The motion fill's gain is
// reported on these frames, where there is something to borrow, beside
// the whole clip's; the borrower's own alignment never decides it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "burnt_logo.h"

namespace vanisk::quality {

struct CameraMotionSettings {
    int step = 4;      // frames between the two pictures compared
    int margin = 32;   // the area compared: the rectangle grown by this many pixels
    int radius = 16;   // the largest shift searched, in pixels, either way
    int least = 1;     // a shift of at least this many pixels (either axis) is a move
};

// Per frame of the BGRA stream (`frameWidth` x `frameHeight`), true where
// the picture around `rectangle` shifted by at least `least` pixels over
// `step` frames to the frame before or after.
std::vector<bool> framesWhereCameraMoves(std::FILE* stream, const std::string& streamName, int32_t frameWidth,
                                         int32_t frameHeight, const Rectangle& rectangle,
                                         const CameraMotionSettings& settings);

// "A-B,C-D" of the true frames (ends included), or "none".
std::string frameRangesText(const std::vector<bool>& frames);

}  // namespace vanisk::quality
