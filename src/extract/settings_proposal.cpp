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
    // The correction multiplies noise and codec damage by 1 / (1 - opacity):
    // kept at full strength where that product stays small (about a level
    // and a half, a clean source), mostly rebuilt from about two and a half
    // levels on, which x264 at its usual quality already reaches. Without a
    // measure (the fit from the values' spread) a middle way.
    double strength = 120.0;
    if (set.correctionScatter >= 0)
        strength = 255.0 - 195.0 * std::clamp((set.correctionScatter - 1.5) / 1.0, 0.0, 1.0);
    // A corrected opaque pixel is the logo's colour and nothing of the
    // picture: a tenth of them already calls for the rebuilt fill.
    strength *= 1.0 - std::clamp(set.opaqueShare / 0.1, 0.0, 1.0);
    const double unexplained = set.maskedPixels > 0 ? static_cast<double>(set.unexplainedPixels) / set.maskedPixels : 0.0;
    const double uncorrected = static_cast<double>(set.uncorrectedPixels) / set.logoPixels;
    strength -= 300.0 * unexplained + 255.0 * uncorrected;
    settings.alpha = static_cast<int>(std::lround(std::clamp(strength, 0.0, 255.0)));
    // The rectangle blur softens every pixel of the rectangle, the picture
    // around the logo too; a mostly rebuilt area keeps a little of it to hide
    // the fill's seams.
    if (settings.alpha >= 100) {
        settings.bb = 0;
        settings.b2 = 3;
        settings.b3 = 10;
    } else {
        settings.bb = 2;
    }
    return settings;
}

}  // namespace vanisk::extract
