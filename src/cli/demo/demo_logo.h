// The demo's logo: a text-free emblem (a rounded frame around a disc) in a
// known colour and opacity, burnt into frames by our own blend, and the
// bitmap set a user would capture of it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vanisk::cli {

struct DemoLogo {
    int32_t width = 0;   // the logo rectangle, which the bitmaps cover
    int32_t height = 0;
    uint32_t colour = 0;          // 0xRRGGBB
    std::vector<double> opacity;  // per pixel, top row first: 0 outside the emblem
    std::vector<bool> mask;       // pixels to rebuild: the emblem grown by a pixel
};

// The emblem with anti-aliased edges, `opacity` at its solid parts.
DemoLogo makeDemoLogo(double opacity, uint32_t colour);

// out = (1 - a) * frame + a * colour inside the emblem, rounded to nearest,
// on a top-down 0x..RRGGBB frame with the rectangle's top-left at (x, y).
void burnInLogo(const DemoLogo& logo, uint32_t* frame, int32_t frameWidth, int32_t x, int32_t y);

// The three pictures of the set, top row first: the logo over black, over
// white, and the mask (white where rebuilt, black elsewhere).
std::vector<uint32_t> logoOverBlack(const DemoLogo& logo);
std::vector<uint32_t> logoOverWhite(const DemoLogo& logo);
std::vector<uint32_t> maskPicture(const DemoLogo& logo);

int32_t maxChannel(const std::vector<uint32_t>& picture);

// Squared error over RGB channels, for the PSNR of the logo rectangle.
struct SquaredError {
    double sum = 0;
    uint64_t samples = 0;
    // Adds the rectangle of `frame` (top-down, frameWidth wide) against the
    // clean rectangle (rectangle-sized, top-down).
    void addRectangle(const uint32_t* frame, int32_t frameWidth, int32_t x, int32_t y, int32_t width, int32_t height,
                      const uint32_t* cleanRectangle);
    double psnr() const;  // in dB; infinity when equal
};

// Copies the rectangle out of a top-down frame.
std::vector<uint32_t> cropRectangle(const uint32_t* frame, int32_t frameWidth, int32_t x, int32_t y, int32_t width,
                                    int32_t height);

}  // namespace vanisk::cli
