// How well a bitmap set made by extraction describes the known logo: the
// rectangle it found, its opacity error and how much of the logo it masks.
#pragma once

#include <string>

#include "burnt_logo.h"

namespace vanisk::quality {

struct SetCheck {
    Rectangle rectangle;        // the set's, from its name and size
    bool holdsBox = false;      // the rectangle holds the logo's masked box
    bool hasOpacity = false;    // over black and over white both present
    double alphaError = 0;      // mean |α_est − α| over the logo's box
    // alphaError's parts by where the error lies (they add up to it): pixels
    // of no opacity (beside the logo, where a codec's chroma reaches), its
    // edges (the opacity changes within a pixel's neighbours) and inside it.
    double alphaErrorBeside = 0;
    double alphaErrorEdge = 0;
    double alphaErrorInside = 0;
    double maskCoverage = 0;    // masked share of the pixels with α ≥ kVisibleOpacity
    double extraMasked = 0;     // masked pixels outside the true mask, as a share of the true mask
};

// Opacity from which a logo pixel counts as clearly visible.
constexpr double kVisibleOpacity = 0.1;

// `blackPath` names the set's …0.bmp, or its mask …2.bmp alone; the
// position comes from the name (_x_N, _y_N). Over black b and white w with
// keys 0 and 255, the opacity is 1 − (w − b)/255, the mean of R, G and B.
SetCheck checkSet(const BurntLogo& logo, const std::string& blackPath);

}  // namespace vanisk::quality
