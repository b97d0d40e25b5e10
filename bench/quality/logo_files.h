// The files the benchmark keeps of a logo: its exact description for the
// other steps, the perfect bitmap set, and the peers' inputs.
#pragma once

#include <cstdint>
#include <string>

#include "burnt_logo.h"

namespace vanisk::quality {

void writeLogoDescription(const BurntLogo& logo, const std::string& path);
BurntLogo readLogoDescription(const std::string& path);

// The key colours of a set: its bitmaps' first stored pixels, 0xRRGGBB.
struct SetKeys {
    uint32_t black = 0x000000;
    uint32_t white = 0xffffff;
};

// The filter leaves a pixel uncorrected when any channel of its black
// bitmap value equals the black key's: the masked pixels of the logo
// (opacity above kMaskOpacity) that fall under that rule with these keys.
std::size_t uncorrectedPixels(const BurntLogo& logo, const SetKeys& keys);

// Black keys as close to black as the rule allows: per channel the level of
// 0..3 that the fewest logo pixels take over black. A key of k levels makes
// the correction subtract k levels less over black, so only small ones serve.
SetKeys keysOffTheLogo(const BurntLogo& logo);

// STEM_x_X_y_Y_0.bmp (over black), _1.bmp (over white), _2.bmp (the mask)
// in `folder`; returns the path of the _0 file. Pixels without opacity are
// written as the key colours.
std::string writePerfectSet(const BurntLogo& logo, const std::string& folder, const std::string& stem,
                            const SetKeys& keys = SetKeys{});

// A frame-sized grey picture (binary PGM), white where masked, for ffmpeg's removelogo.
void writeFrameMask(const BurntLogo& logo, const std::string& path);

// Shell assignments of the rectangle, the box, the sets and their
// uncorrected pixels, for the driver script. `keyedSet` may be empty.
void writeGeometry(const BurntLogo& logo, const std::string& perfectSet, const std::string& keyedSet,
                   const std::string& path);

}  // namespace vanisk::quality
