#include "processing/budgeted_blur.h"

#include <cstring>

#include "processing/pixel_channels.h"

namespace vanisk {

namespace {

FixedTriple toFixed(Pixel32 pixel) {
    const Channels c = splitPixel(pixel);
    return FixedTriple{static_cast<uint32_t>(c.red) << 16, static_cast<uint32_t>(c.green) << 16,
                       static_cast<uint32_t>(c.blue) << 16};
}

// Four values of at most 255 * 65536 sum below 2^26: no overflow.
uint32_t quarterOfSum(uint32_t a, uint32_t b, uint32_t c, uint32_t d) { return (a + b + c + d) >> 2; }

}  // namespace

void budgetedBlur(const LogoRectangle& frame, FixedTriple* workA, FixedTriple* workB, const int32_t* budgets,
                  int32_t iterations) {
    const int32_t width = frame.width;
    const int32_t height = frame.height;
    const std::size_t cells = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);

    for (int32_t m = 0; m < height; ++m) {
        for (int32_t j = 0; j < width; ++j) workB[tableIndex(frame, m, j)] = toFixed(*rectanglePixel(frame, m, j));
    }

    for (int32_t k = iterations; k >= 1; --k) {
        std::memcpy(workA, workB, cells * sizeof(FixedTriple));
        for (int32_t m = 1; m <= height - 2; ++m) {
            for (int32_t j = 1; j <= width - 2; ++j) {
                const std::size_t at = tableIndex(frame, m, j);
                if (budgets[at] < k) continue;
                const FixedTriple& left = workA[at - 1];
                const FixedTriple& right = workA[at + 1];
                const FixedTriple& below = workA[at - static_cast<std::size_t>(width)];
                const FixedTriple& above = workA[at + static_cast<std::size_t>(width)];
                workB[at] = FixedTriple{quarterOfSum(left.red, right.red, below.red, above.red),
                                        quarterOfSum(left.green, right.green, below.green, above.green),
                                        quarterOfSum(left.blue, right.blue, below.blue, above.blue)};
            }
        }
    }

    for (int32_t m = 1; m <= height - 2; ++m) {
        for (int32_t j = 1; j <= width - 2; ++j) {
            const FixedTriple& cell = workB[tableIndex(frame, m, j)];
            *rectanglePixel(frame, m, j) =
                composePixel(static_cast<int32_t>(cell.red >> 16), static_cast<int32_t>(cell.green >> 16),
                             static_cast<int32_t>(cell.blue >> 16));
        }
    }
}

}  // namespace vanisk
