#include "extract/settings_proposal.h"

#include <algorithm>
#include <cmath>

namespace vanisk::extract {

ProposedSettings proposeSettings(const LogoSet& set, int64_t windowStart, int64_t windowEnd) {
    ProposedSettings settings;
    settings.startFrame = windowStart;
    settings.endFrame = windowEnd;
    if (set.mode == SetMode::MaskOnly || set.logoPixels == 0) {
        settings.alpha = 0;
        return settings;
    }
    // The correction multiplies noise by 1 / (1 - opacity): fine up to about
    // one half, poor beyond four fifths, useless for an opaque logo.
    const double dense = std::clamp((set.opacityMean - 0.5) / 0.35, 0.0, 1.0);
    const double unexplained = set.maskedPixels > 0 ? static_cast<double>(set.unexplainedPixels) / set.maskedPixels : 0.0;
    const double uncorrected = static_cast<double>(set.uncorrectedPixels) / set.logoPixels;
    double strength = 245.0 - 150.0 * dense - 180.0 * set.opaqueShare - 300.0 * unexplained - 255.0 * uncorrected;
    settings.alpha = static_cast<int>(std::lround(std::clamp(strength, 0.0, 255.0)));
    // The rectangle blur softens every pixel of the rectangle, the picture
    // around the logo too: where the corrected picture is kept it only costs
    // detail; a rebuilt area needs a little of it to hide the fill's seams.
    if (settings.alpha >= 200) {
        settings.bb = 0;
        settings.b2 = 3;
        settings.b3 = 10;
    } else if (settings.alpha >= 100) {
        settings.bb = 2;
    } else {
        settings.bb = 5;
    }
    return settings;
}

}  // namespace vanisk::extract
