/*
 * Mixes the colours that MotionFill::borrow gathered into the picture in place, by their feathered
 * weights.
 */
#include "motion_fill/borrowed_fill.h"

namespace vanisk::motion_fill {

void blendBorrowed(const BorrowedFill& fill, uint8_t* topLeft, std::ptrdiff_t stride) {
    if (fill.borrowedPixels == 0) return;
    for (int y = 0; y < fill.area.height; ++y) {
        uint8_t* row = topLeft + y * stride;
        const std::size_t first = static_cast<std::size_t>(y) * fill.area.width;
        for (int x = 0; x < fill.area.width; ++x) {
            const int w = fill.weights[first + x];
            if (w == 0) continue;
            const uint8_t* borrowed = fill.colours.data() + 4 * (first + x);
            uint8_t* pixel = row + 4 * x;
            // The 127 rounds to nearest: 100 under a borrowed 200 at weight 192 gives 44827 / 255
            // = 175. The picture's X byte keeps its value.
            for (int c = 0; c < 3; ++c)
                pixel[c] = static_cast<uint8_t>((pixel[c] * (255 - w) + borrowed[c] * w + 127) / 255);
        }
    }
}

}  // namespace vanisk::motion_fill
