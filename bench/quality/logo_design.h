// A logo drawn as layers on a canvas: each layer a coverage picture (how
// much of each pixel a shape or glyph covers), an opacity and a colour,
// painted over the layers below as a broadcaster's graphics system does.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace vanisk::quality {

struct Coverage {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<double> values;  // 0..1, top row first

    double at(int32_t column, int32_t row) const {
        return values[static_cast<std::size_t>(row) * static_cast<std::size_t>(width) + static_cast<std::size_t>(column)];
    }
};

// A shape's coverage by 4x4 supersampling of `inside(px, py)`, the point
// given in pixels from the picture's top-left corner.
Coverage coverageOf(int32_t width, int32_t height, const std::function<bool(double, double)>& inside);

// The part of `coverage` inside its bounding box of non-zero values.
Coverage trimmed(const Coverage& coverage);

struct LogoDesign {
    int32_t width = 0;
    int32_t height = 0;
    // Per pixel, top row first: the opacity a and the premultiplied colour
    // a·L per channel (R, G, B), so c = (1 − a)·x + a·L holds for the whole stack.
    std::vector<double> alpha;
    std::vector<double> premultiplied;  // three per pixel

    LogoDesign(int32_t canvasWidth, int32_t canvasHeight);

    // Paints `coverage` with its top-left at (x, y), colour 0xRRGGBB, the
    // opacity at a canvas column given by `opacityAt` times the coverage.
    void paint(const Coverage& coverage, int32_t x, int32_t y, uint32_t colour,
               const std::function<double(int32_t)>& opacityAt);
    void paint(const Coverage& coverage, int32_t x, int32_t y, uint32_t colour, double opacity);
};

}  // namespace vanisk::quality
