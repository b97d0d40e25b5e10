// What the extraction and the tuning read: sampled frames as the decoder
// hands them over, and rectangles of the frame.
#pragma once

#include <algorithm>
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

// The smallest rectangle holding both.
inline PixelRect boundingRect(const PixelRect& a, const PixelRect& b) {
    const int left = std::min(a.x, b.x), top = std::min(a.y, b.y);
    const int right = std::max(a.x + a.width, b.x + b.width), bottom = std::max(a.y + a.height, b.y + b.height);
    return PixelRect{left, top, right - left, bottom - top};
}

// `box` grown by `by` pixels each way, kept inside `limit`.
inline PixelRect grownInside(const PixelRect& box, int by, const PixelRect& limit) {
    const int left = std::max(limit.x, box.x - by);
    const int top = std::max(limit.y, box.y - by);
    const int right = std::min(limit.x + limit.width, box.x + box.width + by);
    const int bottom = std::min(limit.y + limit.height, box.y + box.height + by);
    return PixelRect{left, top, std::max(0, right - left), std::max(0, bottom - top)};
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
