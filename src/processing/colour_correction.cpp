#include "processing/colour_correction.h"

#include "processing/pixel_channels.h"

namespace vanisk {

namespace {

// A bitmap pixel is stored blue, green, red.
Channels bitmapPixel(const uint8_t* pixels, int32_t stride, int32_t m, int32_t j) {
    const uint8_t* pixel = pixels + static_cast<std::ptrdiff_t>(m) * stride + static_cast<std::ptrdiff_t>(j) * 3;
    return Channels{pixel[2], pixel[1], pixel[0]};
}

// One channel matching the key marks the pixel as lying outside the logo.
bool touchesKey(const Channels& black, const RgbColour& key) {
    return black.red == key.red || black.green == key.green || black.blue == key.blue;
}

uint8_t lookUp(const FilterInstance& instance, int32_t frameValue, int32_t blackValue) {
    return instance.correctionLut[frameValue * 256 + blackValue];
}

// The ratio correction of one channel, inline so that the three channels of
// a pixel are computed side by side: each waits on a division, and the
// processor can run the three divisions at once. The operations and their
// order are the ones that define the result.
inline int32_t ratioCorrection(int32_t c, int32_t b, int32_t w, int32_t blackKey, int32_t whiteKey) {
    const int32_t spread = absoluteDifference(c, b) + absoluteDifference(c, w);
    // c = b = w: the position between black and white is undefined, and
    // there is nothing to take away.
    if (spread == 0) return clampToByte(c);
    // a is c's place between the logo over black (0) and over white (1); the
    // logo's excess slides from its excess over black to that over white.
    const double a = static_cast<double>(c - b) / static_cast<double>(spread);
    const double excessOverBlack = static_cast<double>(b - blackKey) * (1.0 - a);
    const double excessOverWhite = static_cast<double>(w - whiteKey) * a;
    const double excess = excessOverBlack + excessOverWhite;
    return clampToByte(c - static_cast<int32_t>(excess));
}

}  // namespace

int32_t correctChannelByRatio(int32_t c, int32_t b, int32_t w, int32_t blackKey, int32_t whiteKey) {
    return ratioCorrection(c, b, w, blackKey, whiteKey);
}

void correctColours(FilterInstance& instance, const LogoRectangle& frame) {
    const int32_t mode = instance.correctionMode;
    if (mode != 1 && mode != 2) return;
    const RgbColour blackKey = instance.blackKey;
    const RgbColour whiteKey = instance.whiteKey;
    for (int32_t m = 0; m < frame.height; ++m) {
        for (int32_t j = 0; j < frame.width; ++j) {
            const Channels f = splitPixel(*rectanglePixel(frame, m, j));
            const Channels b = bitmapPixel(instance.blackBitmap.pixels, instance.maskStride, m, j);
            ChannelTriple& out = instance.correctedColours[tableIndex(frame, m, j)];
            if (touchesKey(b, blackKey)) {
                out = ChannelTriple{f.red, f.green, f.blue};
            } else if (mode == 1) {
                out = ChannelTriple{lookUp(instance, f.red, b.red), lookUp(instance, f.green, b.green),
                                    lookUp(instance, f.blue, b.blue)};
            } else {
                const Channels w = bitmapPixel(instance.whiteBitmap.pixels, instance.maskStride, m, j);
                out = ChannelTriple{ratioCorrection(f.red, b.red, w.red, blackKey.red, whiteKey.red),
                                    ratioCorrection(f.green, b.green, w.green, blackKey.green, whiteKey.green),
                                    ratioCorrection(f.blue, b.blue, w.blue, blackKey.blue, whiteKey.blue)};
            }
        }
    }
}

}  // namespace vanisk
