/*
 * Draws the emblem, blends it into frames and pictures, and measures how far a logo rectangle lies
 * from its clean copy. makeDemoLogo samples the shape into per-pixel opacity and derives the mask
 * from that; burnInLogo and the pictures over black and white share one blend, so the bitmaps
 * agree with what the frames carry. For a measurement, cropRectangle has to copy the rectangle
 * before burnInLogo changes the frame, and SquaredError then compares against that copy.
 */
#include "demo/demo_logo.h"

#include <algorithm>
#include <cmath>
#include <limits>


namespace vanisk::cli {

namespace {

constexpr int32_t kLogoWidth = 100;
constexpr int32_t kLogoHeight = 64;
// Unmasked pixels kept between the mask and the rectangle's edge: the
// filter rebuilds a masked pixel from keep pixels on all four sides.
constexpr double kMargin = 5.0;
// Per axis, so each pixel is tested at 4 x 4 = 16 points.
constexpr int kSubsamples = 4;

// Negative inside, zero on the edge, positive outside. With half sizes 45 and 27 and radius 13,
// the point (45, 0) gives qx = 13 and qy = -14, so 13 + 0 - 13 = 0; the centre gives 0 - 14 - 13 =
// -27, its distance to the nearest side.
double roundedBoxDistance(double px, double py, double halfWidth, double halfHeight, double radius) {
    // Signed distance to a rounded rectangle centred at the origin.
    const double qx = std::fabs(px) - (halfWidth - radius);
    const double qy = std::fabs(py) - (halfHeight - radius);
    const double outside = std::hypot(std::max(qx, 0.0), std::max(qy, 0.0));
    return outside + std::min(std::max(qx, qy), 0.0) - radius;
}

// Whether a point (relative to the rectangle's centre) lies on the emblem.
bool onEmblem(double px, double py) {
    // 100 / 2 - 5 = 45 and 64 / 2 - 5 = 27. The mask grows the emblem by one pixel, which leaves
    // four unmasked pixels at each side.
    const double halfWidth = kLogoWidth / 2.0 - kMargin;
    const double halfHeight = kLogoHeight / 2.0 - kMargin;
    const double frameDistance = roundedBoxDistance(px, py, halfWidth, halfHeight, 13.0);
    // A ring 7 pixels wide, measured inwards from the outline.
    const bool onFrame = frameDistance <= 0 && frameDistance > -7.0;
    const bool onDisc = std::hypot(px, py) <= 12.0;
    // A bar from the disc to the frame's right side, so the shape is not symmetric.
    const bool onBar = px > 0 && px < halfWidth - 3.0 && std::fabs(py) <= 2.5;
    // On the middle row the ring begins just past px = 38 and the bar runs to 42, so the two join
    // without a gap.
    return onFrame || onDisc || onBar;
}

// The cast keeps the low eight bits, so a frame's top byte enters neither the blend nor the error.
uint8_t channel(uint32_t pixel, int shift) { return static_cast<uint8_t>(pixel >> shift); }

// The top byte of the result is zero. Colour 0xffdc78 at opacity 0.55 over black gives 140.25, 121
// and 66, stored as 140, 121 and 66.
uint32_t mix(uint32_t background, uint32_t colour, double a) {
    uint32_t out = 0;
    for (int shift : {16, 8, 0}) {
        const double value = (1.0 - a) * channel(background, shift) + a * channel(colour, shift);
        out |= static_cast<uint32_t>(std::lround(std::clamp(value, 0.0, 255.0))) << shift;
    }
    return out;
}

}  // namespace

DemoLogo makeDemoLogo(double opacity, uint32_t colour) {
    DemoLogo logo;
    logo.width = kLogoWidth;
    logo.height = kLogoHeight;
    logo.colour = colour;
    const std::size_t count = static_cast<std::size_t>(kLogoWidth) * kLogoHeight;
    logo.opacity.assign(count, 0.0);
    for (int32_t row = 0; row < kLogoHeight; ++row) {
        for (int32_t column = 0; column < kLogoWidth; ++column) {
            int covered = 0;
            for (int sy = 0; sy < kSubsamples; ++sy) {
                for (int sx = 0; sx < kSubsamples; ++sx) {
                    const double px = column + (sx + 0.5) / kSubsamples - kLogoWidth / 2.0;
                    const double py = row + (sy + 0.5) / kSubsamples - kLogoHeight / 2.0;
                    if (onEmblem(px, py)) ++covered;
                }
            }
            // A pixel with 8 of its 16 points covered gets half the opacity: 0.55 becomes 0.275.
            // The product is a double before the division, so no fraction is lost.
            logo.opacity[static_cast<std::size_t>(row) * kLogoWidth + column] =
                opacity * covered / (kSubsamples * kSubsamples);
        }
    }
    // The mask: every touched pixel and its eight neighbours.
    logo.mask.assign(count, false);
    // Needs a pass of its own: it reads neighbours to the right and below, whose opacity must
    // already be set.
    for (int32_t row = 0; row < kLogoHeight; ++row) {
        for (int32_t column = 0; column < kLogoWidth; ++column) {
            bool near = false;
            for (int32_t dy = -1; dy <= 1 && !near; ++dy) {
                for (int32_t dx = -1; dx <= 1 && !near; ++dx) {
                    const int32_t r = row + dy;
                    const int32_t c = column + dx;
                    if (r < 0 || c < 0 || r >= kLogoHeight || c >= kLogoWidth) continue;
                    // Assigned, not accumulated: both loops have to stop at the first hit, or a
                    // later untouched neighbour would reset it.
                    near = logo.opacity[static_cast<std::size_t>(r) * kLogoWidth + c] > 0;
                }
            }
            logo.mask[static_cast<std::size_t>(row) * kLogoWidth + column] = near;
        }
    }
    return logo;
}

// The rectangle must lie wholly inside the frame, as x and y go into the index unchecked. Pixels
// of zero opacity are skipped and keep their exact value.
void burnInLogo(const DemoLogo& logo, uint32_t* frame, int32_t frameWidth, int32_t x, int32_t y) {
    for (int32_t row = 0; row < logo.height; ++row) {
        for (int32_t column = 0; column < logo.width; ++column) {
            const double a = logo.opacity[static_cast<std::size_t>(row) * logo.width + column];
            if (a <= 0) continue;
            uint32_t& pixel = frame[static_cast<std::size_t>(y + row) * frameWidth + x + column];
            // mix returns no top byte, so the frame's own is put back here.
            pixel = (pixel & 0xff000000u) | mix(pixel, logo.colour, a);
        }
    }
}

std::vector<uint32_t> logoOverBlack(const DemoLogo& logo) {
    std::vector<uint32_t> picture(logo.opacity.size());
    for (std::size_t i = 0; i < picture.size(); ++i) picture[i] = mix(0x000000, logo.colour, logo.opacity[i]);
    return picture;
}

std::vector<uint32_t> logoOverWhite(const DemoLogo& logo) {
    std::vector<uint32_t> picture(logo.opacity.size());
    for (std::size_t i = 0; i < picture.size(); ++i) picture[i] = mix(0xffffff, logo.colour, logo.opacity[i]);
    return picture;
}

std::vector<uint32_t> maskPicture(const DemoLogo& logo) {
    std::vector<uint32_t> picture(logo.mask.size());
    for (std::size_t i = 0; i < picture.size(); ++i) picture[i] = logo.mask[i] ? 0xffffff : 0x000000;
    return picture;
}

// The brightest single channel, not a luminance: 140 for a solid pixel of 140, 121, 66. An empty
// picture gives 0.
int32_t maxChannel(const std::vector<uint32_t>& picture) {
    int32_t most = 0;
    for (uint32_t pixel : picture) {
        for (int shift : {16, 8, 0}) most = std::max<int32_t>(most, channel(pixel, shift));
    }
    return most;
}

// Adds to the running totals, so one object can gather a whole clip; a 100 x 64 rectangle adds
// 19200 samples per call.
void SquaredError::addRectangle(const uint32_t* frame, int32_t frameWidth, int32_t x, int32_t y, int32_t width,
                                int32_t height, const uint32_t* cleanRectangle) {
    for (int32_t row = 0; row < height; ++row) {
        for (int32_t column = 0; column < width; ++column) {
            const uint32_t got = frame[static_cast<std::size_t>(y + row) * frameWidth + x + column];
            const uint32_t want = cleanRectangle[static_cast<std::size_t>(row) * width + column];
            for (int shift : {16, 8, 0}) {
                const double difference = static_cast<double>(channel(got, shift)) - static_cast<double>(channel(want, shift));
                sum += difference * difference;
            }
            samples += 3;
        }
    }
}

// Taken from the mean error over all the samples added, not as an average of per-frame figures. A
// mean squared error of 1 gives about 48.1 dB. The early return keeps both divisions away from
// zero and also covers an object with no samples.
double SquaredError::psnr() const {
    if (samples == 0 || sum == 0) return std::numeric_limits<double>::infinity();
    return 10.0 * std::log10(255.0 * 255.0 / (sum / static_cast<double>(samples)));
}

// The copy is packed at the rectangle's own width, the layout addRectangle expects of its clean
// side. The top byte is cleared.
std::vector<uint32_t> cropRectangle(const uint32_t* frame, int32_t frameWidth, int32_t x, int32_t y, int32_t width,
                                    int32_t height) {
    std::vector<uint32_t> out(static_cast<std::size_t>(width) * height);
    for (int32_t row = 0; row < height; ++row) {
        for (int32_t column = 0; column < width; ++column) {
            out[static_cast<std::size_t>(row) * width + column] =
                frame[static_cast<std::size_t>(y + row) * frameWidth + x + column] & 0xffffffu;
        }
    }
    return out;
}

}  // namespace vanisk::cli
