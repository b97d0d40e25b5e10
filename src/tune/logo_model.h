// The logo as the tuning pastes it: per pixel and channel its opacity α and
// colour L, so that a pixel under it shows c = (1 - α)·x + α·L, and the mask
// of the pixels the filter rebuilds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tune/frame_view.h"

namespace vanisk::tune {

struct LogoModel {
    PixelRect rect;  // where the real logo stands in the frame
    // Index (row * width + column) * 3 + channel, rows from the top,
    // channels red, green, blue.
    std::vector<float> opacity;  // α, 0 .. 1
    std::vector<float> colour;   // L, 0 .. 255
    std::vector<uint8_t> mask;   // row * width + column: 1 rebuilt, 0 kept
};

// 1 where the logo shows at all (an opacity above 0 in some channel), the
// translucent pixels the filter corrects as well as those it rebuilds;
// row * width + column.
std::vector<uint8_t> coveredPixels(const LogoModel& logo);

// A bitmap set as pictures: 0xRRGGBB, rows from the top. An empty picture is
// a file the set does not have. Each picture's key colour is its first
// stored pixel, the bottom-left one, as the filter takes it.
struct BitmapSetPictures {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> black;  // the logo over the black key (…0)
    std::vector<uint32_t> white;  // the logo over the white key (…1)
    std::vector<uint32_t> mask;   // the rebuilt pixels, all but the key (…2)
    int32_t whiteLevel = 230;     // the logo's brightness when there is no white picture
};

// α and L from the set. With both pictures, per channel, b = kb + α(L − kb)
// and w = kw + α(L − kw). With the black one alone, L is the white level in
// every channel. A set with only a mask is pasted as opaque white. The mask
// is the mask picture, or else the black picture, minus its key colour.
// Returns an empty string, or why the pictures do not make a set.
std::string logoFromBitmaps(const BitmapSetPictures& set, PixelRect where, LogoModel& logo);

// The key colour of a picture: its bottom-left pixel.
uint32_t keyColourOf(const std::vector<uint32_t>& picture, int width, int height);

}  // namespace vanisk::tune
