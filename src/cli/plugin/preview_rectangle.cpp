/*
 * Draws a one-pixel outline around a rectangle in a top-down pixel buffer and computes the one
 * rectangle that encloses a list of them. In both, x plus width is the first column past the
 * rectangle.
 */
#include "plugin/preview_rectangle.h"

#include <algorithm>

namespace vanisk::cli {

void outlineRectangle(std::vector<uint32_t>& topDown, int32_t frameWidth, int32_t frameHeight,
                      const LogoRectangle& rectangle, uint32_t colour) {
    auto plot = [&](int64_t column, int64_t row) {
        if (column < 0 || row < 0 || column >= frameWidth || row >= frameHeight) return;
        topDown[static_cast<std::size_t>(row * frameWidth + column)] = colour;
    };
    // Rectangle x 10 with width 5 covers columns 10 to 14, so the vertical lines fall on 9 and 15.
    // Lines outside the picture are dropped by plot, pixel by pixel.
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

LogoRectangle boundingRectangle(const std::vector<LogoRectangle>& rectangles) {
    int32_t left = rectangles.front().x;
    int32_t top = rectangles.front().y;
    int32_t right = left + rectangles.front().width;
    int32_t bottom = top + rectangles.front().height;
    for (const LogoRectangle& rectangle : rectangles) {
        // Columns 10 to 14 and 12 to 19 merge into x 10, width 10.
        left = std::min(left, rectangle.x);
        top = std::min(top, rectangle.y);
        right = std::max(right, rectangle.x + rectangle.width);
        bottom = std::max(bottom, rectangle.y + rectangle.height);
    }
    return {left, top, right - left, bottom - top};
}

}  // namespace vanisk::cli
