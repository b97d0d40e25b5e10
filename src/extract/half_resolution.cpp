/*
 * Averages 2x2 blocks of four-byte pixels, one block at a time or a whole frame into planes, with
 * the same rounding in both, so their values can be compared directly.
 */
#include "extract/half_resolution.h"

namespace vanisk::extract {

int halfChannelAt(const FrameView& frame, int hx, int hy, int ch) {
    const uint8_t* top = framePixel(frame, 2 * hx, 2 * hy);
    const uint8_t* bottom = top + frame.stride;
    // Adding 2 rounds halves up: 10, 10, 11, 11 sum to 42, and 44 >> 2 gives 11.
    return (top[ch] + top[4 + ch] + bottom[ch] + bottom[4 + ch] + 2) >> 2;
}

void halfResolutionPlanes(const FrameView& frame, int hw, int hh, std::vector<uint8_t>& planes) {
    const size_t cells = static_cast<size_t>(hw) * static_cast<size_t>(hh);
    planes.resize(cells * 3);
    for (int hy = 0; hy < hh; ++hy) {
        const uint8_t* top = framePixel(frame, 0, 2 * hy);
        const uint8_t* bottom = top + frame.stride;
        uint8_t* blue = planes.data() + static_cast<size_t>(hy) * static_cast<size_t>(hw);
        uint8_t* green = blue + cells;
        uint8_t* red = green + cells;
        // Eight bytes are two pixels; with hw = width / 2, an odd last column is left out.
        for (int hx = 0; hx < hw; ++hx, top += 8, bottom += 8) {
            blue[hx] = static_cast<uint8_t>((top[0] + top[4] + bottom[0] + bottom[4] + 2) >> 2);
            green[hx] = static_cast<uint8_t>((top[1] + top[5] + bottom[1] + bottom[5] + 2) >> 2);
            red[hx] = static_cast<uint8_t>((top[2] + top[6] + bottom[2] + bottom[6] + 2) >> 2);
        }
    }
}

}  // namespace vanisk::extract
