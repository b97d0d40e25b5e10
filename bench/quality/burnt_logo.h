// A logo placed in a frame: its rectangle (the size of its bitmaps), the
// exact opacity and premultiplied colour of every pixel there, and the mask
// a perfect capture would carry.
#pragma once

#include <cstdint>
#include <vector>

#include "logo_design.h"

namespace vanisk::quality {

enum class Corner { TopLeft, TopRight, BottomLeft, BottomRight };

struct Rectangle {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
};

struct BurntLogo {
    int32_t frameWidth = 0;
    int32_t frameHeight = 0;
    Rectangle rectangle;  // in the frame
    Rectangle box;        // the masked pixels' bounding box, in the frame
    std::vector<double> alpha;          // rectangle-sized, top row first
    std::vector<double> premultiplied;  // three per pixel: R, G, B
    std::vector<bool> mask;

    std::size_t index(int32_t column, int32_t row) const {
        return static_cast<std::size_t>(row) * static_cast<std::size_t>(rectangle.width) +
               static_cast<std::size_t>(column);
    }
};

// Opacity from which a pixel counts as part of the logo for the mask.
constexpr double kMaskOpacity = 0.02;
// Unmasked pixels kept inside the rectangle around the mask.
constexpr int32_t kMaskBorder = 2;

// The design's visible pixels, masked where the opacity exceeds kMaskOpacity
// and one pixel around, framed by kMaskBorder unmasked pixels, with the
// rectangle `marginX` and `marginY` pixels in from the frame's `corner`.
BurntLogo placeLogo(const LogoDesign& design, int32_t frameWidth, int32_t frameHeight, Corner corner, int32_t marginX,
                    int32_t marginY);

// c = (1 − α)·x + α·L per channel, rounded to nearest, on a BGRA frame.
void burnIn(const BurntLogo& logo, uint8_t* bgraFrame);

}  // namespace vanisk::quality
