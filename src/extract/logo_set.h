// The bitmap set the filter loads, built from a fit: the logo over black,
// over white and the mask, cut to the logo's rectangle.
#pragma once

#include <cstdint>
#include <vector>

#include "extract/frame_view.h"
#include "extract/logo_fit.h"

namespace vanisk::extract {

// A 24-bit picture in memory: rows from the TOP of the picture down, three
// bytes B, G, R per pixel, no row padding. A BMP file stores its rows bottom
// up, so the file's first stored pixel, which the filter takes as the key
// colour, is this picture's bottom-left pixel: keyColourOf().
struct BgrPicture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> bytes;

    const uint8_t* pixel(int column, int row) const {
        return bytes.data() + (static_cast<size_t>(row) * static_cast<size_t>(width) + column) * 3;
    }
};

struct BgrColour {
    uint8_t blue = 0;
    uint8_t green = 0;
    uint8_t red = 0;
    bool operator==(const BgrColour&) const = default;
};

// The colour the filter takes as the bitmap's key: its bottom-left pixel.
BgrColour keyColourOf(const BgrPicture& picture);

enum class SetMode {
    Full,      // over black, over white and the mask: correction and rebuilding
    MaskOnly,  // the mask alone: rebuilding only
};

struct LogoSet {
    SetMode mode = SetMode::Full;
    PixelRect rectangle;    // frame coordinates, top down
    BgrPicture overBlack;   // empty for MaskOnly
    BgrPicture overWhite;   // empty for MaskOnly
    BgrPicture mask;        // white where rebuilt, black (the key) elsewhere
    BgrColour blackKey;
    BgrColour whiteKey;
    std::vector<float> opacity;  // per rectangle pixel, rows top down; 0 outside the logo
    int logoPixels = 0;          // pixels with a visible opacity
    int maskedPixels = 0;
    int unexplainedPixels = 0;   // masked because their values follow no line
    int uncorrectedPixels = 0;   // logo pixels the filter leaves uncorrected: a channel equals the black key
    int adjustedPixels = 0;      // logo pixels moved one level off the black key so that they are corrected
    double opacityMin = 0;       // over the logo pixels
    double opacityMax = 0;
    double opacityMean = 0;
    double opaqueShare = 0;      // share of the logo pixels of opacity 0.85 or more
    // How far, in levels, the correction's result is expected to scatter: the
    // median over the logo pixels of the fit's scatter times 1 / (1 - opacity),
    // the gain the correction gives noise and codec damage. -1 when unknown.
    double correctionScatter = -1;
};

struct SetSettings {
    double visibleOpacity = 0.05;  // from here on a pixel is part of the logo
    int maskGrowth = 1;            // pixels the mask is grown by, around pixels of opacity growFrom or more
    double growFrom = 0.25;
    int border = 3;                // unmasked pixels kept around the mask inside the rectangle (at least 2)
    int darkestKey = 0;            // the black key is chosen per channel in darkestKey..lightestKey
    int lightestKey = 32;
};

LogoSet buildLogoSet(const LogoEstimate& estimate, const SetSettings& settings = {});

}  // namespace vanisk::extract
