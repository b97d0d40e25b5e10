// How well an extraction matches the logo that was burnt in.
#pragma once

#include "extract/extraction.h"
#include "extract/support/synthetic_clip.h"

namespace vanisk::extract::test {

struct LogoMeasures {
    PixelRect logoBox;            // where the burnt-in logo's opacity is above 0
    bool rectangleHoldsLogo = false;
    double meanOpacityError = 1;  // mean |estimate - truth| over logoBox
    double visibleMasked = 0;     // share of the pixels of opacity >= 0.1 that are masked
    int opaquePixels = 0;         // opaque pixels of the logo whose eight neighbours are opaque too
    double opaqueSaidOpaque = 1;  // share of those that the set says are opaque
};

// The box of the logo's pixels of opacity above 0, in the logo's coordinates.
PixelRect visibleBox(const LogoLayer& logo);

LogoMeasures measureExtraction(const ExtractionResult& result, const LogoPlacement& truth);

// The extraction's goals for one logo: the rectangle holds it, the mean
// opacity error is at most 0.05 and 99 % of its visible pixels are masked.
void expectLogoRecovered(const LogoMeasures& measures);

}  // namespace vanisk::extract::test
