#include "stages/border_gradient.h"

#include "stages/pixel_channels.h"

namespace vanisk {

namespace {

// A border line: its first pixel A, the step along it, and its length n.
struct BorderLine {
    int32_t firstRow;
    int32_t firstColumn;
    int32_t rowStep;
    int32_t columnStep;
    int32_t length;
};

bool borderLineOf(int32_t side, const LogoRectangle& frame, BorderLine& line) {
    switch (side) {
        case kSideNorth: line = {frame.height - 1, 0, 0, 1, frame.width}; return true;
        // Columns run upward, from the bottom corner to the top one.
        case kSideEast: line = {0, frame.width - 1, 1, 0, frame.height}; return true;
        case kSideSouth: line = {0, 0, 0, 1, frame.width}; return true;
        case kSideWest: line = {0, 0, 1, 0, frame.height}; return true;
        default: return false;
    }
}

// The weights sum to n, so the sum is at most 255 times it and divides by
// multiplication.
int32_t rampValue(int32_t a, int32_t z, int32_t v, int32_t n) { return divideWeightedSum(a * (n - v) + z * v, n); }

}  // namespace

void applyBorderGradient(const FilterInstance& instance, const LogoRectangle& frame) {
    BorderLine line{};
    if (!borderLineOf(instance.side, frame, line)) return;
    const int32_t n = line.length;
    // Without a pixel between the corners there is nothing to rewrite.
    if (n <= 2) return;
    const Channels a = splitPixel(*rectanglePixel(frame, line.firstRow, line.firstColumn));
    const Channels z = splitPixel(
        *rectanglePixel(frame, line.firstRow + line.rowStep * (n - 1), line.firstColumn + line.columnStep * (n - 1)));
    // The divisor is the line length, not n - 1: the ramp stops short of Z.
    for (int32_t v = 1; v <= n - 2; ++v) {
        *rectanglePixel(frame, line.firstRow + line.rowStep * v, line.firstColumn + line.columnStep * v) = composePixel(
            rampValue(a.red, z.red, v, n), rampValue(a.green, z.green, v, n), rampValue(a.blue, z.blue, v, n));
    }
}

}  // namespace vanisk
