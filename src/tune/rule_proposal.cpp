#include "tune/rule_proposal.h"

#include <algorithm>

namespace vanisk::tune {

namespace {

// Above this the correction's noise gain 1 / (1 − α) exceeds five.
constexpr float kOpaque = 0.8f;
// The share of the masked pixels that may be opaque for a translucent logo.
constexpr double kOpaqueShare = 0.1;

}  // namespace

TuneSettings ruleBasedProposal(const LogoModel& logo) {
    std::size_t masked = 0;
    std::size_t opaque = 0;
    for (std::size_t k = 0; k < logo.mask.size(); ++k) {
        if (logo.mask[k] == 0) continue;
        ++masked;
        const float strongest = std::max({logo.opacity[k * 3], logo.opacity[k * 3 + 1], logo.opacity[k * 3 + 2]});
        if (strongest > kOpaque) ++opaque;
    }
    TuneSettings settings = kBuiltInSettings;
    if (masked > 0 && static_cast<double>(opaque) <= kOpaqueShare * static_cast<double>(masked)) {
        settings[kAlpha] = 230;
        settings[kRectangleBlur] = 0;
    }
    return settings;
}

}  // namespace vanisk::tune
