// The files the benchmark keeps of a logo: its exact description for the
// other steps, the perfect bitmap set, and the peers' inputs.
#pragma once

#include <string>

#include "burnt_logo.h"

namespace vanisk::quality {

void writeLogoDescription(const BurntLogo& logo, const std::string& path);
BurntLogo readLogoDescription(const std::string& path);

// STEM_x_X_y_Y_0.bmp (over black), _1.bmp (over white), _2.bmp (the mask)
// in `folder`; returns the path of the _0 file.
std::string writePerfectSet(const BurntLogo& logo, const std::string& folder, const std::string& stem);

// A frame-sized grey picture (binary PGM), white where masked, for ffmpeg's removelogo.
void writeFrameMask(const BurntLogo& logo, const std::string& path);

// Shell assignments of the rectangle and the box, for the driver script.
void writeGeometry(const BurntLogo& logo, const std::string& perfectSet, const std::string& path);

}  // namespace vanisk::quality
