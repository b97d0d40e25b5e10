#include "video/rectangle_frames.h"

namespace vanisk::cli {

namespace {

// swscale's BT.601 limited-range coefficients, scaled by 2^15, and its
// rounding: luma gets 16 and chroma 128 added, then half a step.
constexpr int kShift = 15;
constexpr int32_t kRY = 8414, kGY = 16519, kBY = 3208;
constexpr int32_t kRU = -4865, kGU = -9528, kBU = 14392;
constexpr int32_t kRV = 14392, kGV = -12061, kBV = -2332;

int32_t blue(uint32_t pixel) { return static_cast<int32_t>(pixel & 0xffu); }
int32_t green(uint32_t pixel) { return static_cast<int32_t>((pixel >> 8) & 0xffu); }
int32_t red(uint32_t pixel) { return static_cast<int32_t>((pixel >> 16) & 0xffu); }

uint8_t clampByte(int32_t value) { return static_cast<uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value); }

uint8_t luma(uint32_t pixel) {
    return clampByte((kRY * red(pixel) + kGY * green(pixel) + kBY * blue(pixel) + (16 << kShift) +
                      (1 << (kShift - 1))) >>
                     kShift);
}

// From sums of four pixels: two more bits of shift keep the average exact
// until the one rounding.
uint8_t chroma(int32_t r, int32_t g, int32_t b, int32_t cr, int32_t cg, int32_t cb) {
    constexpr int shift = kShift + 2;
    return clampByte((cr * r + cg * g + cb * b + (128 << shift) + (1 << (shift - 1))) >> shift);
}

}  // namespace

bool evenCropAround(const LogoRectangle& logo, int32_t frameWidth, int32_t frameHeight, CropRectangle& crop) {
    if (logo.width <= 0 || logo.height <= 0 || logo.x < 0 || logo.y < 0) return false;
    if (logo.width > frameWidth - logo.x || logo.height > frameHeight - logo.y) return false;
    if (frameWidth % 2 != 0 || frameHeight % 2 != 0) return false;
    const int32_t left = logo.x & ~1;
    const int32_t top = logo.y & ~1;
    // Rounding the far edges up stays inside a frame of even size.
    const int32_t right = (logo.x + logo.width + 1) & ~1;
    const int32_t bottom = (logo.y + logo.height + 1) & ~1;
    crop = {left, top, right - left, bottom - top};
    return true;
}

std::size_t yuv420FrameBytes(int32_t width, int32_t height) {
    const std::size_t luma = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    return luma + luma / 2;
}

void pasteBgraIntoYuv420(const uint32_t* bgra, const CropRectangle& crop, uint8_t* yuvFrame, int32_t frameWidth,
                         int32_t frameHeight) {
    const std::size_t lumaWidth = static_cast<std::size_t>(frameWidth);
    const std::size_t chromaWidth = lumaWidth / 2;
    uint8_t* lumaPlane = yuvFrame;
    uint8_t* uPlane = yuvFrame + lumaWidth * static_cast<std::size_t>(frameHeight);
    uint8_t* vPlane = uPlane + chromaWidth * static_cast<std::size_t>(frameHeight / 2);
    const std::size_t cropWidth = static_cast<std::size_t>(crop.width);
    for (int32_t row = 0; row < crop.height; row += 2) {
        const uint32_t* upper = bgra + static_cast<std::size_t>(row) * cropWidth;
        const uint32_t* lower = upper + cropWidth;
        const std::size_t frameRow = static_cast<std::size_t>(crop.y + row);
        uint8_t* lumaUpper = lumaPlane + frameRow * lumaWidth + static_cast<std::size_t>(crop.x);
        uint8_t* lumaLower = lumaUpper + lumaWidth;
        const std::size_t chromaAt = (frameRow / 2) * chromaWidth + static_cast<std::size_t>(crop.x / 2);
        for (std::size_t column = 0; column < cropWidth; column += 2) {
            const uint32_t a = upper[column], b = upper[column + 1], c = lower[column], d = lower[column + 1];
            lumaUpper[column] = luma(a);
            lumaUpper[column + 1] = luma(b);
            lumaLower[column] = luma(c);
            lumaLower[column + 1] = luma(d);
            const int32_t r = red(a) + red(b) + red(c) + red(d);
            const int32_t g = green(a) + green(b) + green(c) + green(d);
            const int32_t bl = blue(a) + blue(b) + blue(c) + blue(d);
            uPlane[chromaAt + column / 2] = chroma(r, g, bl, kRU, kGU, kBU);
            vPlane[chromaAt + column / 2] = chroma(r, g, bl, kRV, kGV, kBV);
        }
    }
}

}  // namespace vanisk::cli
