// What any borrowing from other frames could at best rebuild of a logo:
// from the clean clip, for each frame the logo's pixels whose place of the
// scene is in plain view (off the mask, within the frames around) in some
// frame within the reach, and the filter's output with exactly those pixels
// made clean. The motion is measured on the clean pictures, logo and all
// (there is none), so no alignment the borrower could not make is missing;
// a pixel counts only where the frame it is seen in shows the same colour,
// so that a subject passing in front of the place does not count.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "burnt_logo.h"

namespace vanisk::quality {

struct BorrowBoundSettings {
    int reach = 24;      // frames looked at on either side
    int margin = 48;     // the area kept of each frame: the rectangle grown by this
    int growth = 0;      // a place this close to the mask is not in view
    int agreement = 10;  // luma levels a place may differ by and still be the same
    double residual = 8;  // mean luma difference of an aligned pair's pictures
    int sources = 3;      // frames combined per pixel when borrowing from the broadcast
};

struct BorrowBound {
    // Per frame, the part of the masked pixels in view: by the alignment
    // alone, and where the colour seen agrees too.
    std::vector<double> geometric;
    std::vector<double> inView;
    std::vector<uint8_t> ideal;  // rectangle frames: `filtered`, in-view masked pixels clean
    // With the broadcast given: `filtered`, each in-view masked pixel the
    // median of the broadcast's values at the places the clean alignment
    // found, the nearest frames first; what a borrower that aligns without
    // error still carries of the codec's noise.
    std::vector<uint8_t> alignedOnly;
    int pairs = 0;               // frame pairs looked at
    int alignedPairs = 0;        // of them, aligned within the residual
};

// `stream`: the clean clip, BGRA frames of the logo's frame size; `filtered`:
// the filter's rectangle frames (BGRA, back to back), as many; `broadcast`
// (may be empty): the clip the filter read, whole BGRA frames, as many.
BorrowBound borrowBound(std::FILE* stream, const std::string& streamName, const BurntLogo& logo,
                        const std::vector<uint8_t>& filtered, const std::vector<uint8_t>& broadcast,
                        const BorrowBoundSettings& settings);

}  // namespace vanisk::quality
