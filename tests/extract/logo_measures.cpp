/*
 * Compares an extraction with the logo placed in the clip, pixel by pixel, and sums the
 * differences up as means and shares that tests can check. The logo's visible box sets the area
 * looked at, and two passes run over it: one for opacity error and masking, one for the opaque
 * interior. Logo pixels that fall outside the extracted rectangle count against the result.
 */
#include "logo_measures.h"

#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

namespace vanisk::extract::test {

PixelRect visibleBox(const LogoLayer& logo) {
    // The bounds start inverted so that the first visible pixel sets all four. Both ends are
    // inclusive: visible columns 3 to 7 give a width of 7 - 3 + 1 = 5.
    int left = logo.width, top = logo.height, right = -1, bottom = -1;
    for (int row = 0; row < logo.height; ++row)
        for (int column = 0; column < logo.width; ++column)
            if (logo.alphaAt(column, row) > 0) {
                left = std::min(left, column);
                right = std::max(right, column);
                top = std::min(top, row);
                bottom = std::max(bottom, row);
            }
    return PixelRect{left, top, right - left + 1, bottom - top + 1};
}

LogoMeasures measureExtraction(const ExtractionResult& result, const LogoPlacement& truth) {
    LogoMeasures measures;
    const LogoLayer& logo = truth.logo;
    const PixelRect box = visibleBox(logo);
    const int left = box.x, top = box.y, right = box.x + box.width - 1, bottom = box.y + box.height - 1;
    measures.logoBox = PixelRect{truth.x + left, truth.y + top, box.width, box.height};
    const LogoSet& set = result.set;
    measures.rectangleHoldsLogo = rectContains(set.rectangle, measures.logoBox);
    double error = 0;
    int visible = 0, masked = 0;
    for (int row = top; row <= bottom; ++row) {
        for (int column = left; column <= right; ++column) {
            // From logo to frame to rectangle coordinates: with the logo at 540 and the rectangle
            // at 536, logo column 5 becomes x = 9.
            const int x = truth.x + column - set.rectangle.x;
            const int y = truth.y + row - set.rectangle.y;
            const bool inside = x >= 0 && y >= 0 && x < set.rectangle.width && y < set.rectangle.height;
            // The 0 is a filler that is not read: outside the rectangle the estimate is 0, so the
            // pixel's full opacity counts as error.
            const size_t at = inside ? static_cast<size_t>(y) * set.rectangle.width + x : 0;
            const double estimate = inside ? set.opacity[at] : 0.0;
            const double alpha = logo.alphaAt(column, row);
            error += std::fabs(estimate - alpha);
            if (alpha >= 0.1) {
                ++visible;
                masked += (inside && set.mask.pixel(x, y)[0] != 0) ? 1 : 0;
            }
        }
    }
    // Inside an opaque part the set must say opaque, so that the filter does
    // not try to correct a picture that does not show.
    int saidOpaque = 0;
    // Staying one pixel inside the box keeps the 3x3 neighbourhood within the logo. No opaque
    // interior is lost, since a pixel on the box's rim has a neighbour that is transparent or off
    // the logo.
    for (int row = top + 1; row < bottom; ++row) {
        for (int column = left + 1; column < right; ++column) {
            bool opaque = true;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) opaque = opaque && logo.alphaAt(column + dx, row + dy) >= 0.999f;
            if (!opaque) continue;
            ++measures.opaquePixels;
            const int x = truth.x + column - set.rectangle.x;
            const int y = truth.y + row - set.rectangle.y;
            if (x >= 0 && y >= 0 && x < set.rectangle.width && y < set.rectangle.height &&
                set.opacity[static_cast<size_t>(y) * set.rectangle.width + x] >= 0.999f)
                ++saidOpaque;
        }
    }
    if (measures.opaquePixels > 0) measures.opaqueSaidOpaque = static_cast<double>(saidOpaque) / measures.opaquePixels;
    // Transparent pixels within the box count too, so opacity estimated where the logo has none
    // raises the mean.
    measures.meanOpacityError = error / (static_cast<double>(right - left + 1) * (bottom - top + 1));
    measures.visibleMasked = visible ? static_cast<double>(masked) / visible : 1.0;
    return measures;
}

void expectLogoRecovered(const LogoMeasures& measures) {
    EXPECT_TRUE(measures.rectangleHoldsLogo);
    EXPECT_LE(measures.meanOpacityError, 0.05);
    EXPECT_GE(measures.visibleMasked, 0.99);
}

}  // namespace vanisk::extract::test
