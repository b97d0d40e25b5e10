/*
 * Rasterises shapes into coverage pictures and stacks them as coloured layers on a transparent
 * canvas. A shape is a point test sampled on a grid inside each pixel, which gives soft edges.
 * Painting multiplies coverage by opacity and blends the layer over what the canvas already holds,
 * so the order of paint calls decides which layer is in front. The canvas keeps premultiplied
 * colour, so one opacity and one colour per channel describe the whole stack.
 */
#include "logo_design.h"

#include <algorithm>

namespace vanisk::quality {

namespace {
// Per axis, so a pixel has 16 samples and coverage moves in steps of 1/16.
constexpr int kSubsamples = 4;
}

Coverage coverageOf(int32_t width, int32_t height, const std::function<bool(double, double)>& inside) {
    Coverage coverage{width, height, std::vector<double>(static_cast<std::size_t>(width) * height, 0.0)};
    for (int32_t row = 0; row < height; ++row) {
        for (int32_t column = 0; column < width; ++column) {
            int covered = 0;
            for (int sy = 0; sy < kSubsamples; ++sy) {
                for (int sx = 0; sx < kSubsamples; ++sx) {
                    // Samples sit at the centres of the subcells, at 0.125, 0.375, 0.625 and 0.875
                    // of the pixel on each axis.
                    if (inside(column + (sx + 0.5) / kSubsamples, row + (sy + 0.5) / kSubsamples)) ++covered;
                }
            }
            coverage.values[static_cast<std::size_t>(row) * width + column] =
                static_cast<double>(covered) / (kSubsamples * kSubsamples);
        }
    }
    return coverage;
}

Coverage trimmed(const Coverage& coverage) {
    // The bounds start inverted, so the first covered pixel sets them all, and right stays -1 when
    // nothing is covered.
    int32_t left = coverage.width, right = -1, top = coverage.height, bottom = -1;
    for (int32_t row = 0; row < coverage.height; ++row) {
        for (int32_t column = 0; column < coverage.width; ++column) {
            if (coverage.at(column, row) <= 0) continue;
            left = std::min(left, column);
            right = std::max(right, column);
            top = std::min(top, row);
            bottom = std::max(bottom, row);
        }
    }
    // An empty picture comes back as 0 x 0, which callers can recognise by its width.
    if (right < 0) return Coverage{};
    Coverage out{right - left + 1, bottom - top + 1, {}};
    for (int32_t row = top; row <= bottom; ++row) {
        // Pushed row by row from the top, the order in which at() reads the values.
        for (int32_t column = left; column <= right; ++column) out.values.push_back(coverage.at(column, row));
    }
    return out;
}

LogoDesign::LogoDesign(int32_t canvasWidth, int32_t canvasHeight)
    : width(canvasWidth),
      height(canvasHeight),
      alpha(static_cast<std::size_t>(canvasWidth) * canvasHeight, 0.0),
      premultiplied(static_cast<std::size_t>(canvasWidth) * canvasHeight * 3, 0.0) {}

void LogoDesign::paint(const Coverage& coverage, int32_t x, int32_t y, uint32_t colour,
                       const std::function<double(int32_t)>& opacityAt) {
    const double rgb[3] = {static_cast<double>((colour >> 16) & 0xff), static_cast<double>((colour >> 8) & 0xff),
                           static_cast<double>(colour & 0xff)};
    for (int32_t row = 0; row < coverage.height; ++row) {
        for (int32_t column = 0; column < coverage.width; ++column) {
            const int32_t cx = x + column;
            const int32_t cy = y + row;
            // Parts of the layer beyond the canvas are clipped, so x and y may be negative.
            if (cx < 0 || cy < 0 || cx >= width || cy >= height) continue;
            // The opacity function gets the canvas column, not the column within the coverage, so
            // a fade must allow for the layer's x.
            const double a = coverage.at(column, row) * opacityAt(cx);
            if (a <= 0) continue;
            // "Over": the new layer in front, what lies below seen through (1 − a).
            const std::size_t at = static_cast<std::size_t>(cy) * width + cx;
            // A layer of 0.5 over an existing 0.45 gives 0.5 + 0.5 * 0.45 = 0.725.
            alpha[at] = a + (1.0 - a) * alpha[at];
            for (int channel = 0; channel < 3; ++channel) {
                double& p = premultiplied[at * 3 + channel];
                // Uses the layer's own a, not the opacity just updated. Since p is already
                // premultiplied, no division is needed.
                p = a * rgb[channel] + (1.0 - a) * p;
            }
        }
    }
}

void LogoDesign::paint(const Coverage& coverage, int32_t x, int32_t y, uint32_t colour, double opacity) {
    paint(coverage, x, y, colour, [opacity](int32_t) { return opacity; });
}

}  // namespace vanisk::quality
