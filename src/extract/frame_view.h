// What the extraction and the tuning read: sampled frames as the decoder
// hands them over, and rectangles of the frame.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vanisk::extract {

// A frame, or a part of one, in 8-bit BGRA (bytes B, G, R, X per pixel), rows
// from the top of the picture down. `pixels` is the pixel at frame column
// `originX`, row `originY`; the view covers `width` x `height` pixels from
// there, so a host may hand over a crop instead of the whole frame.
struct FrameView {
    const uint8_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    ptrdiff_t stride = 0;  // bytes from one row to the next
    int64_t number = 0;    // the frame's number in the clip
    int originX = 0;
    int originY = 0;
};

// A rectangle in frame coordinates: left column, top row (counted from the
// top of the picture), width and height.
struct PixelRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

inline bool rectContains(const PixelRect& outer, const PixelRect& inner) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.width <= outer.x + outer.width &&
           inner.y + inner.height <= outer.y + outer.height;
}

inline bool rectsOverlap(const PixelRect& a, const PixelRect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// True when the view holds every pixel of `area`.
inline bool viewCovers(const FrameView& frame, const PixelRect& area) {
    return rectContains(PixelRect{frame.originX, frame.originY, frame.width, frame.height}, area);
}

// The B, G, R, X bytes of frame pixel (column, row); the view must cover it.
inline const uint8_t* framePixel(const FrameView& frame, int column, int row) {
    return frame.pixels + static_cast<ptrdiff_t>(row - frame.originY) * frame.stride +
           static_cast<ptrdiff_t>(column - frame.originX) * 4;
}

}  // namespace vanisk::extract
