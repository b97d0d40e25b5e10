#include "stages/colour_correction.h"

#include "stages/pixel_channels.h"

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

void addChannelToBatch(RatioBatch& batch, int at, int32_t c, int32_t b, int32_t w, int32_t blackKey,
                       int32_t whiteKey) {
    const int32_t spread = absoluteDifference(c, b) + absoluteDifference(c, w);
    batch.frame[at] = c;
    batch.spread[at] = spread;
    batch.towardBlack[at] = c - b;
    batch.divisor[at] = spread == 0 ? 1 : spread;
    batch.overBlack[at] = b - blackKey;
    batch.overWhite[at] = w - whiteKey;
}

void addPixelToBatch(RatioBatch& batch, int32_t column, const Channels& f, const Channels& b, const Channels& w,
                     const RgbColour& blackKey, const RgbColour& whiteKey) {
    const int at = 3 * batch.pixels;
    addChannelToBatch(batch, at, f.red, b.red, w.red, blackKey.red, whiteKey.red);
    addChannelToBatch(batch, at + 1, f.green, b.green, w.green, blackKey.green, whiteKey.green);
    addChannelToBatch(batch, at + 2, f.blue, b.blue, w.blue, blackKey.blue, whiteKey.blue);
    batch.column[batch.pixels] = column;
    ++batch.pixels;
}

int32_t correctedValue(const RatioBatch& batch, int at) {
    // c = b = w: nothing is taken away.
    if (batch.spread[at] == 0) return clampToByte(batch.frame[at]);
    return clampToByte(batch.frame[at] - batch.excess[at]);
}

// Corrects the gathered pixels and writes them to their places in `out`.
void flushBatch(RatioBatch& batch, RgbColour* out, RatioExcess excess) {
    excess(batch);
    for (int p = 0; p < batch.pixels; ++p) {
        out[batch.column[p]] =
            RgbColour{correctedValue(batch, 3 * p), correctedValue(batch, 3 * p + 1), correctedValue(batch, 3 * p + 2)};
    }
    batch.pixels = 0;
}

}  // namespace

int32_t correctChannelByRatio(int32_t c, int32_t b, int32_t w, int32_t blackKey, int32_t whiteKey) {
    return ratioCorrection(c, b, w, blackKey, whiteKey);
}

void correctMaskedPixelsByTables(const FilterInstance& instance, const LogoRectangle& frame) {
    const uint8_t* const tables = instance.correctionTables;
    const CorrectionEntry* const entries = instance.correctionEntries;
    const int32_t* const rowStarts = instance.correctionRowStarts;
    RgbColour* const corrected = instance.correctedColours;
    for (int32_t m = 0; m < frame.height; ++m) {
        const Pixel32* const row = rectanglePixel(frame, m, 0);
        RgbColour* const out = corrected + tableIndex(frame, m, 0);
        const int32_t end = rowStarts[m + 1];
        for (int32_t e = rowStarts[m]; e < end; ++e) {
            const CorrectionEntry entry = entries[e];
            const Channels f = splitPixel(row[entry.column]);
            out[entry.column] = RgbColour{tables[entry.red + static_cast<uint32_t>(f.red)],
                                              tables[entry.green + static_cast<uint32_t>(f.green)],
                                              tables[entry.blue + static_cast<uint32_t>(f.blue)]};
        }
    }
}

void correctColours(FilterInstance& instance, const LogoRectangle& frame, const CorrectionKernels& kernels) {
    const int32_t mode = instance.correctionMode;
    if (mode != kCorrectionBlackAndWhiteLevel && mode != kCorrectionBlackAndWhite) return;
    if (instance.correctionTables != nullptr) {
        correctMaskedPixelsByTables(instance, frame);
        return;
    }
    correctWholeRectangle(instance, frame, kernels);
}

void correctWholeRectangle(FilterInstance& instance, const LogoRectangle& frame, const CorrectionKernels& kernels) {
    const int32_t mode = instance.correctionMode;
    if (mode != kCorrectionBlackAndWhiteLevel && mode != kCorrectionBlackAndWhite) return;
    const RgbColour blackKey = instance.blackKey;
    const RgbColour whiteKey = instance.whiteKey;
    // Everything the sweep reads from the instance is taken into locals and
    // rows are reached once: the stores into correctedColours are ints, which
    // the compiler must otherwise assume may change the instance's fields.
    const uint8_t* const blackPixels = instance.blackBitmap.pixels;
    const uint8_t* const whitePixels = instance.whiteBitmap.pixels;
    const uint8_t* const lut = instance.correctionLut;
    const std::ptrdiff_t stride = instance.maskStride;
    RgbColour* const corrected = instance.correctedColours;
    const int32_t columns = frame.width;
    const RatioExcess excess = kernels.ratioExcess;
    RatioBatch batch;
    batch.pixels = 0;
    for (int32_t m = 0; m < frame.height; ++m) {
        const Pixel32* const row = rectanglePixel(frame, m, 0);
        const uint8_t* const blackRow = blackPixels + m * stride;
        const uint8_t* const whiteRow = mode == kCorrectionBlackAndWhite ? whitePixels + m * stride : nullptr;
        RgbColour* const out = corrected + tableIndex(frame, m, 0);
        for (int32_t j = 0; j < columns; ++j) {
            const Channels f = splitPixel(row[j]);
            const Channels b = bitmapPixel(blackRow, j);
            if (touchesKey(b, blackKey)) {
                out[j] = RgbColour{f.red, f.green, f.blue};
            } else if (mode == kCorrectionBlackAndWhiteLevel) {
                out[j] = RgbColour{lut[f.red * 256 + b.red], lut[f.green * 256 + b.green],
                                       lut[f.blue * 256 + b.blue]};
            } else {
                addPixelToBatch(batch, j, f, b, bitmapPixel(whiteRow, j), blackKey, whiteKey);
                if (batch.pixels == kRatioBatch) flushBatch(batch, out, excess);
            }
        }
        if (batch.pixels != 0) flushBatch(batch, out, excess);
    }
}

}  // namespace vanisk
