/*
 * Turns a logo design into a logo at a fixed place in a frame, and blends that logo into frames.
 * Placement finds the masked area on the design's canvas, adds the border, positions the result
 * from the chosen corner and copies opacity and colour into rectangle-sized arrays. Blending then
 * needs just those arrays and the frame width stored with them, so frames passed to it must have
 * the size given at placement.
 */
#include "burnt_logo.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace vanisk::quality {

BurntLogo placeLogo(const LogoDesign& design, int32_t frameWidth, int32_t frameHeight, Corner corner, int32_t marginX,
                    int32_t marginY) {
    // The canvas's visible pixels grown by one: the mask before framing.
    auto visible = [&](int32_t column, int32_t row) {
        // Positions off the canvas count as invisible, so the mask test may ask about neighbours
        // beyond its edges.
        return column >= 0 && row >= 0 && column < design.width && row < design.height &&
               design.alpha[static_cast<std::size_t>(row) * design.width + column] > kMaskOpacity;
    };
    auto masked = [&](int32_t column, int32_t row) {
        for (int32_t dy = -1; dy <= 1; ++dy) {
            for (int32_t dx = -1; dx <= 1; ++dx) {
                if (visible(column + dx, row + dy)) return true;
            }
        }
        return false;
    };
    // Each bound starts beyond the scanned range on its far side, so the first masked pixel
    // replaces all four. If none is found, right stays below left.
    int32_t left = design.width + 1, right = -2, top = design.height + 1, bottom = -2;
    // The scan runs one pixel past the canvas on each side, because a visible pixel on the edge
    // masks its neighbour outside.
    for (int32_t row = -1; row <= design.height; ++row) {
        for (int32_t column = -1; column <= design.width; ++column) {
            if (!masked(column, row)) continue;
            left = std::min(left, column);
            right = std::max(right, column);
            top = std::min(top, row);
            bottom = std::max(bottom, row);
        }
    }
    if (right < left) throw std::runtime_error("the logo design has no visible pixel");

    BurntLogo logo;
    logo.frameWidth = frameWidth;
    logo.frameHeight = frameHeight;
    const int32_t originX = left - kMaskBorder;  // the rectangle's top-left on the canvas
    const int32_t originY = top - kMaskBorder;
    Rectangle& r = logo.rectangle;
    // Visible columns 4 to 53 are masked from 3 to 54: the box is 52 wide, the rectangle 56, and
    // the rectangle starts at canvas column 1.
    r.width = right - left + 1 + 2 * kMaskBorder;
    r.height = bottom - top + 1 + 2 * kMaskBorder;
    const bool rightSide = corner == Corner::TopRight || corner == Corner::BottomRight;
    const bool bottomSide = corner == Corner::BottomLeft || corner == Corner::BottomRight;
    // With a frame width of 1920, a margin of 24 and a width of 56, x is 1840 and the last column
    // 1895, leaving 24 columns free.
    r.x = rightSide ? frameWidth - marginX - r.width : marginX;
    r.y = bottomSide ? frameHeight - marginY - r.height : marginY;
    // At least one frame pixel must remain outside the rectangle on each side, so touching the
    // frame's edge is refused as well.
    if (r.x < 1 || r.y < 1 || r.x + r.width >= frameWidth || r.y + r.height >= frameHeight) {
        throw std::runtime_error("the logo does not fit the frame");
    }
    logo.box = Rectangle{r.x + kMaskBorder, r.y + kMaskBorder, right - left + 1, bottom - top + 1};

    const std::size_t count = static_cast<std::size_t>(r.width) * r.height;
    logo.alpha.assign(count, 0.0);
    logo.premultiplied.assign(count * 3, 0.0);
    logo.mask.assign(count, false);
    for (int32_t row = 0; row < r.height; ++row) {
        for (int32_t column = 0; column < r.width; ++column) {
            const int32_t cx = originX + column;
            const int32_t cy = originY + row;
            const std::size_t at = logo.index(column, row);
            logo.mask[at] = masked(cx, cy);
            // The border can reach past the canvas. Such pixels keep opacity 0 and colour 0,
            // though they may still be masked.
            if (cx < 0 || cy < 0 || cx >= design.width || cy >= design.height) continue;
            const std::size_t from = static_cast<std::size_t>(cy) * design.width + cx;
            logo.alpha[at] = design.alpha[from];
            for (int channel = 0; channel < 3; ++channel) {
                logo.premultiplied[at * 3 + channel] = design.premultiplied[from * 3 + channel];
            }
        }
    }
    return logo;
}

void burnIn(const BurntLogo& logo, uint8_t* bgraFrame) {
    const Rectangle& r = logo.rectangle;
    for (int32_t row = 0; row < r.height; ++row) {
        for (int32_t column = 0; column < r.width; ++column) {
            const std::size_t at = logo.index(column, row);
            const double a = logo.alpha[at];
            // Pixels without opacity keep their bytes exactly.
            if (a <= 0) continue;
            uint8_t* pixel =
                bgraFrame + (static_cast<std::size_t>(r.y + row) * logo.frameWidth + static_cast<std::size_t>(r.x + column)) * 4;
            for (int channel = 0; channel < 3; ++channel) {
                // The logo stores R, G, B while the frame stores B, G, R, hence the reversed
                // index. The fourth byte is not touched.
                uint8_t& value = pixel[2 - channel];  // B, G, R in memory
                const double mixed = (1.0 - a) * value + logo.premultiplied[at * 3 + channel];
                // White at opacity 0.5 over a level of 100 gives 50 + 127.5 = 177.5, stored as
                // 178.
                value = static_cast<uint8_t>(std::lround(std::clamp(mixed, 0.0, 255.0)));
            }
        }
    }
}

}  // namespace vanisk::quality
