/*
 * Paints four edges into a top-down buffer through one lambda that drops points outside the frame,
 * so a rectangle partly off the picture needs no special case.
 */
#include "plugin/preview_rectangle.h"

namespace vanisk::cli {

void outlineRectangle(std::vector<uint32_t>& topDown, int32_t frameWidth, int32_t frameHeight,
                      const LogoRectangle& rectangle, uint32_t colour) {
    auto plot = [&](int64_t column, int64_t row) {
        if (column < 0 || row < 0 || column >= frameWidth || row >= frameHeight) return;
        topDown[static_cast<std::size_t>(row * frameWidth + column)] = colour;
    };
    // With x 10 and width 4 the edges are columns 9 and 14; 64-bit sums cannot overflow at the
    // int32_t limits.
    const int64_t left = int64_t{rectangle.x} - 1;
    const int64_t right = int64_t{rectangle.x} + rectangle.width;
    const int64_t top = int64_t{rectangle.y} - 1;
    const int64_t bottom = int64_t{rectangle.y} + rectangle.height;
    for (int64_t column = left; column <= right; ++column) {
        plot(column, top);
        plot(column, bottom);
    }
    for (int64_t row = top; row <= bottom; ++row) {
        plot(left, row);
        plot(right, row);
    }
}

}  // namespace vanisk::cli
