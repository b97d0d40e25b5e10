#include "stages/final_blend.h"

#include "stages/pixel_channels.h"

namespace vanisk {

namespace {

// The weighted mix, evaluated as it always has been: the reference times f
// plus (1 - f) times the current value, truncated.
int32_t mixChannel(int32_t reference, int32_t current, double f) {
    const double referencePart = reference * f;
    const double currentPart = (1.0 - f) * current;
    return static_cast<int32_t>(referencePart + currentPart);
}

Pixel32 mixPixel(const Channels& reference, const Channels& current, double f) {
    return composePixel(mixChannel(reference.red, current.red, f), mixChannel(reference.green, current.green, f),
                        mixChannel(reference.blue, current.blue, f));
}

}  // namespace

void applyFinalBlend(const FilterInstance& instance, const LogoRectangle& destination, const LogoRectangle& source,
                     double blendFactor) {
    const bool corrected = instance.correctionMode != 0;
    const bool partial = blendFactor > 0.0 && blendFactor < 1.0;
    // Exactly 1 shows the corrected colours; the source at weight 1 would
    // only repeat the copy, which no stage has changed in that case.
    const bool whole = corrected && blendFactor == 1.0;
    if (!partial && !whole) return;
    // Row pointers and locals: the pixel stores are 32-bit integers, which the
    // compiler must otherwise assume may change the instance's and the
    // rectangle's fields, and would read them again for every pixel.
    const int32_t* const keepMask = instance.keepMask;
    const ChannelTriple* const correctedColours = instance.correctedColours;
    const int32_t width = destination.width;
    for (int32_t m = 0; m < destination.height; ++m) {
        Pixel32* const row = rectanglePixel(destination, m, 0);
        const Pixel32* const sourceRow = rectanglePixel(source, m, 0);
        const int32_t* const keepRow = keepMask + tableIndex(destination, m, 0);
        const ChannelTriple* const correctedRow = correctedColours + tableIndex(destination, m, 0);
        for (int32_t j = 0; j < width; ++j) {
            if (keepRow[j] != 0) continue;
            if (corrected) {
                const Channels reference{correctedRow[j].red, correctedRow[j].green, correctedRow[j].blue};
                row[j] = whole ? composePixel(reference) : mixPixel(reference, splitPixel(row[j]), blendFactor);
            } else {
                row[j] = mixPixel(splitPixel(sourceRow[j]), splitPixel(row[j]), blendFactor);
            }
        }
    }
}

}  // namespace vanisk
