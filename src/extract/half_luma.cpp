/*
 * Reduces BGRA frames to half-size luma, averaging each 2x2 block of pixels into one value. One
 * function computes a single position and the other a whole plane, with the same arithmetic, so
 * their results agree.
 */
#include "extract/half_luma.h"

namespace vanisk::extract {

namespace {

// BT.601 weights in 1/256: blue 29, green 150, red 77.
inline int weightedLuma(const uint8_t* pixel) {
    return 29 * pixel[0] + 150 * pixel[1] + 77 * pixel[2];
}

}  // namespace

int halfLumaAt(const FrameView& frame, int hx, int hy) {
    const uint8_t* top = framePixel(frame, 2 * hx, 2 * hy);
    const uint8_t* bottom = top + frame.stride;
    // The weights total 256 and four pixels are added, so the shift by 10 divides by 1024,
    // rounding down: four white pixels give 261120, hence 255.
    return (weightedLuma(top) + weightedLuma(top + 4) + weightedLuma(bottom) + weightedLuma(bottom + 4)) >> 10;
}

void halfLumaPlane(const FrameView& frame, int hw, int hh, std::vector<uint8_t>& plane) {
    plane.resize(static_cast<size_t>(hw) * static_cast<size_t>(hh));
    for (int hy = 0; hy < hh; ++hy) {
        const uint8_t* top = framePixel(frame, 0, 2 * hy);
        const uint8_t* bottom = top + frame.stride;
        uint8_t* out = plane.data() + static_cast<size_t>(hy) * static_cast<size_t>(hw);
        for (int hx = 0; hx < hw; ++hx) {
            const int sum = weightedLuma(top) + weightedLuma(top + 4) + weightedLuma(bottom) + weightedLuma(bottom + 4);
            out[hx] = static_cast<uint8_t>(sum >> 10);
            top += 8;
            bottom += 8;
        }
    }
}

}  // namespace vanisk::extract
