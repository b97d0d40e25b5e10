/*
 * Turns a logo's bitmap set into opacity and colour per channel, plus a mask of pixels to rebuild.
 * Sizes are checked first, then the mask is built by comparing pixels with a key colour, and then
 * one of three branches fills opacity and colour: mask alone, black bitmap alone, or black with
 * white. Mask and opacity can afterwards be merged into one map of the pixels the logo touches.
 */
#include "tune/logo_model.h"

#include <algorithm>

namespace vanisk::tune {

namespace {

// Channel 0 shifts by 16 and gives red, 1 gives green and 2 gives blue; the top byte is never
// returned.
int channelOf(uint32_t pixel, int channel) { return static_cast<int>((pixel >> (16 - 8 * channel)) & 0xffu); }

float clampedOpacity(double value) { return static_cast<float>(std::clamp(value, 0.0, 1.0)); }

float clampedColour(double value) { return static_cast<float>(std::clamp(value, 0.0, 255.0)); }

}  // namespace

uint32_t keyColourOf(const std::vector<uint32_t>& picture, int width, int height) {
    // Rows run from the top, so index (height − 1) · width is the bottom-left pixel. The picture
    // must not be empty.
    return picture[static_cast<std::size_t>(height - 1) * static_cast<std::size_t>(width)] & 0xffffffu;
}

std::string logoFromBitmaps(const BitmapSetPictures& set, PixelRect where, LogoModel& logo) {
    const std::size_t pixels = static_cast<std::size_t>(set.width) * static_cast<std::size_t>(set.height);
    if (set.width <= 0 || set.height <= 0) return "the bitmaps are empty";
    for (const std::vector<uint32_t>* picture : {&set.black, &set.white, &set.mask}) {
        if (!picture->empty() && picture->size() != pixels) return "the bitmaps of the set differ in size";
    }
    if (set.black.empty() && set.mask.empty()) return "the set has neither a black bitmap nor a mask";
    if (!set.white.empty() && set.black.empty()) return "the set has a white bitmap but no black one";

    // The checks above leave the caller's logo untouched; from here it is overwritten, and a later
    // error return leaves the mask filled but opacity and colour at zero.
    logo = LogoModel{};
    logo.rect = PixelRect{where.x, where.y, set.width, set.height};
    logo.opacity.assign(pixels * 3, 0.0f);
    logo.colour.assign(pixels * 3, 0.0f);
    logo.mask.assign(pixels, 0);

    const std::vector<uint32_t>& maskPicture = set.mask.empty() ? set.black : set.mask;
    const uint32_t maskKey = keyColourOf(maskPicture, set.width, set.height);
    for (std::size_t k = 0; k < pixels; ++k) logo.mask[k] = (maskPicture[k] & 0xffffffu) != maskKey ? 1 : 0;

    if (set.black.empty()) {
        // Nothing tells how the logo looks: it is pasted opaque, so only
        // rebuilding can remove it, which is all such a set can do.
        for (std::size_t k = 0; k < pixels; ++k) {
            if (logo.mask[k] == 0) continue;
            for (int c = 0; c < 3; ++c) {
                logo.opacity[k * 3 + c] = 1.0f;
                logo.colour[k * 3 + c] = 255.0f;
            }
        }
        return "";
    }

    const uint32_t blackKey = keyColourOf(set.black, set.width, set.height);
    if (set.white.empty()) {
        // The filter's own reading of a lone black bitmap: a logo of the white
        // level's brightness over a black level of the key's red channel.
        const double level = set.whiteLevel;
        const double black = channelOf(blackKey, 0);
        if (level == black) return "the white level equals the black key colour";
        for (std::size_t k = 0; k < pixels; ++k) {
            for (int c = 0; c < 3; ++c) {
                // With level 230 and a black key of 0, a channel of 115 gives α = 0.5.
                const double alpha = (channelOf(set.black[k], c) - black) / (level - black);
                logo.opacity[k * 3 + c] = clampedOpacity(alpha);
                logo.colour[k * 3 + c] = clampedColour(level);
            }
        }
        return "";
    }

    const uint32_t whiteKey = keyColourOf(set.white, set.width, set.height);
    for (int c = 0; c < 3; ++c) {
        // Equal keys would make kw − kb zero in the division below.
        if (channelOf(whiteKey, c) == channelOf(blackKey, c)) {
            return "the black and white bitmaps have the same key colour in a channel";
        }
    }
    for (std::size_t k = 0; k < pixels; ++k) {
        for (int c = 0; c < 3; ++c) {
            const double kb = channelOf(blackKey, c);
            const double kw = channelOf(whiteKey, c);
            const double b = channelOf(set.black[k], c);
            const double w = channelOf(set.white[k], c);
            // Subtracting the two blends cancels L: w − b = (1 − α)(kw − kb). With keys 0 and 255,
            // b = 100 and w = 151 give α = 0.8, and then L = 100 / 0.8 = 125.
            const double alpha = std::clamp(1.0 - (w - b) / (kw - kb), 0.0, 1.0);
            logo.opacity[k * 3 + c] = static_cast<float>(alpha);
            // b = kb + α(L − kb); below a visible α the colour does not matter.
            logo.colour[k * 3 + c] = alpha < 1.0 / 512 ? 0.0f : clampedColour(kb + (b - kb) / alpha);
        }
    }
    return "";
}

std::vector<uint8_t> coveredPixels(const LogoModel& logo) {
    std::vector<uint8_t> covered(logo.mask.size(), 0);
    for (std::size_t k = 0; k < covered.size(); ++k) {
        // The size test keeps a logo whose opacity data is shorter than its mask from being read
        // past the end; there the mask alone decides.
        const bool shows = logo.opacity.size() >= 3 * (k + 1) &&
                           (logo.opacity[3 * k] > 0 || logo.opacity[3 * k + 1] > 0 || logo.opacity[3 * k + 2] > 0);
        covered[k] = logo.mask[k] != 0 || shows ? 1 : 0;
    }
    return covered;
}

}  // namespace vanisk::tune
