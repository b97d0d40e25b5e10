// Pictures the demo writes: frames cut, enlarged and set side by side.
#pragma once

#include <cstdint>
#include <vector>

namespace vanisk::cli {

struct RgbPicture {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> pixels;  // 0x00RRGGBB, top row first
};

// A top-down frame as a picture; the top byte of every pixel is dropped.
RgbPicture pictureOfFrame(const std::vector<uint32_t>& frame, int32_t width, int32_t height);
RgbPicture cropPicture(const RgbPicture& picture, int32_t x, int32_t y, int32_t width, int32_t height);
// Every pixel becomes a factor x factor block, so the pixels stay visible.
RgbPicture enlargePicture(const RgbPicture& picture, int32_t factor);
// The pictures (of one height) left to right, with white gaps between.
RgbPicture sideBySide(const std::vector<RgbPicture>& pictures, int32_t gap);

}  // namespace vanisk::cli
