// What the borrowing gives for one frame: over the logo's rectangle, a
// colour and a weight per pixel (0: nothing borrowed, the filter's pixel
// stays; 255: the borrowed colour replaces it), and the blend into the
// filter's output.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "extract/frame_view.h"

namespace vanisk::motion_fill {

struct BorrowedFill {
    extract::PixelRect area;          // the logo's rectangle, frame coordinates
    int64_t frame = -1;               // the frame it is for
    std::vector<uint8_t> colours;     // B, G, R, X per pixel of the area, rows from the top
    std::vector<uint8_t> weights;     // per pixel of the area
    int borrowedPixels = 0;           // pixels with a weight above 0

    std::size_t pixels() const { return static_cast<std::size_t>(area.width) * static_cast<std::size_t>(area.height); }
};

// Blends the fill into a picture whose pixel at the area's top-left corner
// is `topLeft` (B, G, R, X bytes; `stride` bytes to the next row down, which
// may be negative for a picture stored bottom-up).
void blendBorrowed(const BorrowedFill& fill, uint8_t* topLeft, std::ptrdiff_t stride);

}  // namespace vanisk::motion_fill
