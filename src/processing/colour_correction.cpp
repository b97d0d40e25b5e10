#include "processing/colour_correction.h"

#include "processing/pixel_channels.h"

namespace vanisk {

namespace {

// A bitmap pixel is stored blue, green, red.
Channels bitmapPixel(const uint8_t* row, int32_t j) {
    const uint8_t* pixel = row + static_cast<std::ptrdiff_t>(j) * 3;
    return Channels{pixel[2], pixel[1], pixel[0]};
}

// One channel matching the key marks the pixel as lying outside the logo.
bool touchesKey(const Channels& black, const RgbColour& key) {
    return black.red == key.red || black.green == key.green || black.blue == key.blue;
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
    // Everything the sweep reads from the instance is taken into locals and
    // rows are reached once: the stores into correctedColours are ints, which
    // the compiler must otherwise assume may change the instance's fields.
    const uint8_t* const blackPixels = instance.blackBitmap.pixels;
    const uint8_t* const whitePixels = instance.whiteBitmap.pixels;
    const uint8_t* const lut = instance.correctionLut;
    const std::ptrdiff_t stride = instance.maskStride;
    ChannelTriple* const corrected = instance.correctedColours;
    const int32_t width = frame.width;
    for (int32_t m = 0; m < frame.height; ++m) {
        const Pixel32* const row = rectanglePixel(frame, m, 0);
        const uint8_t* const blackRow = blackPixels + m * stride;
        const uint8_t* const whiteRow = mode == 2 ? whitePixels + m * stride : nullptr;
        ChannelTriple* const out = corrected + tableIndex(frame, m, 0);
        for (int32_t j = 0; j < width; ++j) {
            const Channels f = splitPixel(row[j]);
            const Channels b = bitmapPixel(blackRow, j);
            if (touchesKey(b, blackKey)) {
                out[j] = ChannelTriple{f.red, f.green, f.blue};
            } else if (mode == 1) {
                out[j] = ChannelTriple{lut[f.red * 256 + b.red], lut[f.green * 256 + b.green],
                                       lut[f.blue * 256 + b.blue]};
            } else {
                const Channels w = bitmapPixel(whiteRow, j);
                out[j] = ChannelTriple{ratioCorrection(f.red, b.red, w.red, blackKey.red, whiteKey.red),
                                       ratioCorrection(f.green, b.green, w.green, blackKey.green, whiteKey.green),
                                       ratioCorrection(f.blue, b.blue, w.blue, blackKey.blue, whiteKey.blue)};
            }
        }
    }
}

}  // namespace vanisk
