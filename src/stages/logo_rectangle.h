// Where the logo rectangle lies in a frame, and how its pixels are reached.
//
// Frames are stored bottom-up and the host may present a top-down buffer
// through a negative pitch, so a stored row is always reached as the first
// stored row plus row * pitch bytes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "abi/host_records.h"
#include "filter/filter_instance.h"

namespace vanisk {

struct LogoRectangle {
    uint8_t* frameBase;    // the frame's first stored row (the bottom row of the picture)
    std::ptrdiff_t pitch;  // bytes from one stored row to the next
    int32_t bottomRow;     // stored frame row of mask row 0
    int32_t leftColumn;    // frame column of mask column 0
    int32_t width;         // maskWidth
    int32_t height;        // maskHeight
};

// The rectangle of `instance` in `frame`.
inline LogoRectangle logoRectangleIn(const FilterInstance& instance, const FrameRecord& frame) {
    return LogoRectangle{reinterpret_cast<uint8_t*>(frame.rows),
                         frame.pitch,
                         frame.height - instance.logoY - instance.maskHeight,
                         instance.logoX,
                         instance.maskWidth,
                         instance.maskHeight};
}

// True when every pixel of the rectangle lies inside a frame of this size.
inline bool rectangleFitsFrame(const FilterInstance& instance, const FrameRecord& frame) {
    const int64_t right = int64_t{instance.logoX} + instance.maskWidth;
    const int64_t bottom = int64_t{instance.logoY} + instance.maskHeight;
    return instance.maskWidth > 0 && instance.maskHeight > 0 && instance.logoX >= 0 && instance.logoY >= 0 &&
           right <= frame.width && bottom <= frame.height;
}

// The pixel at mask row m (0 = bottom of the rectangle), mask column j.
inline Pixel32* rectanglePixel(const LogoRectangle& rectangle, int32_t m, int32_t j) {
    return reinterpret_cast<Pixel32*>(rectangle.frameBase + (rectangle.bottomRow + m) * rectangle.pitch +
                                      std::ptrdiff_t{rectangle.leftColumn + j} * 4);
}

// The pixel at a byte offset from the frame's first stored row, as the
// neighbour spans record them.
inline Pixel32* pixelAtOffset(const LogoRectangle& rectangle, int32_t offset) {
    return reinterpret_cast<Pixel32*>(rectangle.frameBase + offset);
}

// Index of (m, j) in every per-pixel table.
inline std::size_t tableIndex(const LogoRectangle& rectangle, int32_t m, int32_t j) {
    return static_cast<std::size_t>(m) * static_cast<std::size_t>(rectangle.width) + static_cast<std::size_t>(j);
}

}  // namespace vanisk
