/*
 * Builds synthetic clips whose hidden pixels are known, and runs the borrowing over them. A seeded
 * texture is sampled through a camera map into clean frames, and the logo is burnt into copies of
 * them. The burnt frames go through a MotionFill in order, and the fills are then measured against
 * the clean frames. Masks are row by row, one byte per logo pixel with no padding, and nonzero
 * means hidden.
 */
#include "moving_scene.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace vanisk::motion_fill::testing {

// The same seed repeats the same texture with a given standard library, but the standard leaves
// the distribution's mapping open, so another library may draw other values. Changing the noise,
// blur or stretch changes the input of every test that compares exact bytes.
Texture makeTexture(int width, int height, uint32_t seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> value(0, 255);
    std::vector<int> noise(static_cast<std::size_t>(width) * height * 3);
    for (int& v : noise) v = value(random);
    // Two box blurs of radius 2 make it smooth enough for sub-pixel samples
    // to mean something; the stretch brings the contrast back.
    for (int pass = 0; pass < 2; ++pass) {
        // Each pass writes to a buffer of its own, because blurring in place would mix already
        // blurred neighbours into the sums.
        std::vector<int> blurred(noise.size());
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                for (int c = 0; c < 3; ++c) {
                    int sum = 0, count = 0;
                    for (int dy = -2; dy <= 2; ++dy) {
                        for (int dx = -2; dx <= 2; ++dx) {
                            // Clamping repeats the edge pixels, so count is 25 at the borders too.
                            const int sx = std::clamp(x + dx, 0, width - 1), sy = std::clamp(y + dy, 0, height - 1);
                            sum += noise[(static_cast<std::size_t>(sy) * width + sx) * 3 + c];
                            ++count;
                        }
                    }
                    blurred[(static_cast<std::size_t>(y) * width + x) * 3 + c] = sum / count;
                }
            }
        }
        noise.swap(blurred);
    }
    Texture texture{width, height, std::vector<uint8_t>(noise.size())};
    // Contrast grows sixfold around 128: a blurred 140 becomes 200, and 150 would become 260 and
    // is cut to 255.
    for (std::size_t i = 0; i < noise.size(); ++i)
        texture.bgr[i] = static_cast<uint8_t>(std::clamp(128 + (noise[i] - 128) * 6, 0, 255));
    return texture;
}

// The camera maps a frame pixel to its place in the texture, so a scale below 1 spreads fewer
// texture pixels over the frame and shows the scene enlarged.
Picture renderFrame(const Texture& texture, int width, int height, const AffineMap& camera) {
    Picture picture{width, height, std::vector<uint8_t>(static_cast<std::size_t>(width) * height * 4)};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Positions outside the texture show its edge pixels, which also keeps the indices
            // below in range.
            const double u = std::clamp(camera.mapX(x, y), 0.0, texture.width - 1.0);
            const double v = std::clamp(camera.mapY(x, y), 0.0, texture.height - 1.0);
            const int u0 = static_cast<int>(u), v0 = static_cast<int>(v);
            const int u1 = std::min(texture.width - 1, u0 + 1), v1 = std::min(texture.height - 1, v0 + 1);
            const double fu = u - u0, fv = v - v0;
            uint8_t* out = picture.at(x, y);
            for (int c = 0; c < 3; ++c) {
                const auto at = [&](int tu, int tv) {
                    return static_cast<double>(texture.bgr[(static_cast<std::size_t>(tv) * texture.width + tu) * 3 + c]);
                };
                const double top = at(u0, v0) + fu * (at(u1, v0) - at(u0, v0));
                const double bottom = at(u0, v1) + fu * (at(u1, v1) - at(u0, v1));
                // At whole-pixel positions fu and fv are 0 and the texture's byte comes through
                // unchanged. Between pixels it is a blend: with fu = 0.25, neighbours 100 and 140
                // give 110.
                out[c] = static_cast<uint8_t>(std::lround(top + fv * (bottom - top)));
            }
            out[3] = 0;
        }
    }
    return picture;
}

std::vector<uint8_t> logoMask(const extract::PixelRect& logo, bool ellipse) {
    std::vector<uint8_t> mask(static_cast<std::size_t>(logo.width) * logo.height, 1);
    if (!ellipse) return mask;
    for (int y = 0; y < logo.height; ++y) {
        for (int x = 0; x < logo.width; ++x) {
            // Pixel centres are scaled to -1..1, which keeps the ellipse symmetric: at width 48,
            // columns 0 and 47 land at about -0.979 and 0.979.
            const double nx = (x + 0.5) / logo.width * 2 - 1, ny = (y + 0.5) / logo.height * 2 - 1;
            mask[static_cast<std::size_t>(y) * logo.width + x] = nx * nx + ny * ny <= 1.0;
        }
    }
    return mask;
}

// The logo is opaque, so nothing of the scene remains in the masked pixels. The rectangle is not
// clipped here and must lie inside the picture.
Picture burnLogo(const Picture& clean, const extract::PixelRect& logo, const std::vector<uint8_t>& mask) {
    Picture burnt = clean;
    for (int y = 0; y < logo.height; ++y) {
        for (int x = 0; x < logo.width; ++x) {
            if (!mask[static_cast<std::size_t>(y) * logo.width + x]) continue;
            uint8_t* pixel = burnt.at(logo.x + x, logo.y + y);
            pixel[0] = 240;
            pixel[1] = 250;
            pixel[2] = 245;
        }
    }
    return burnt;
}

// The mask is indexed with the fill's area, so both must have the same size. Colours are compared
// before any blending: a pixel at weight 85 counts as much as one at 255.
FillError fillError(const BorrowedFill& fill, const Picture& clean, const std::vector<uint8_t>& mask) {
    FillError error;
    double sum = 0;
    for (int y = 0; y < fill.area.height; ++y) {
        for (int x = 0; x < fill.area.width; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * fill.area.width + x;
            if (!mask[i]) continue;
            ++error.masked;
            if (fill.weights[i] == 0) continue;
            ++error.borrowed;
            const uint8_t* truth = clean.at(fill.area.x + x, fill.area.y + y);
            for (int c = 0; c < 3; ++c) {
                const int difference = std::abs(fill.colours[4 * i + c] - truth[c]);
                sum += difference;
                error.largestError = std::max(error.largestError, difference);
            }
        }
    }
    // The mean is per channel: two borrowed pixels with differences adding up to 6 give 6 / (3 *
    // 2) = 1. With nothing borrowed the mean keeps its initial value, so it tells nothing without
    // the borrowed count.
    if (error.borrowed > 0) error.meanError = sum / (3.0 * error.borrowed);
    return error;
}

// Returns one fill per frame, in frame order. The clip must not be empty, as the first frame gives
// the size for all.
std::vector<BorrowedFill> borrowOverClip(const MotionFillSettings& settings, const std::vector<Picture>& frames,
                                         const extract::PixelRect& logo, const std::vector<uint8_t>& mask,
                                         int64_t firstNumber) {
    MotionFill borrower(settings, frames[0].width, frames[0].height, logo, mask.data(), logo.width);
    std::vector<BorrowedFill> fills;
    const int64_t last = firstNumber + static_cast<int64_t>(frames.size()) - 1;
    for (int64_t n = firstNumber; n <= last; ++n) {
        borrower.addFrame(frames[static_cast<std::size_t>(n - firstNumber)].view(n));
        // A frame is filled once the frames up to reach after it have been added: with reach 8 and
        // numbering from 0, adding frame 8 releases frame 0.
        if (n - settings.reach >= firstNumber) fills.push_back(borrower.borrow(n - settings.reach));
    }
    // The last frames have fewer followers than the reach and are filled at the end: of 25 frames
    // at reach 8, the loop above fills 0 to 16 and this one 17 to 24. The max covers clips shorter
    // than the reach, where the start would fall before the first frame.
    for (int64_t t = std::max(firstNumber, last - settings.reach + 1); t <= last; ++t) fills.push_back(borrower.borrow(t));
    return fills;
}

}  // namespace vanisk::motion_fill::testing
