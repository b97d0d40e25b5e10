// The first proposal of settings: strength falls as the logo gets denser,
// more opaque, or less explained; a mask-only set is rebuilt entirely.
#include <gtest/gtest.h>

#include "extract/settings_proposal.h"

namespace vanisk::extract {
namespace {

// Only the arguments vary between cases; the pixel counts stay fixed, so 400 unexplained pixels
// are a third of the 1200 masked ones.
LogoSet setWith(double meanOpacity, double opaqueShare, int unexplained, double scatter = 1.0) {
    LogoSet set;
    set.correctionScatter = scatter;
    set.logoPixels = 1000;
    set.maskedPixels = 1200;
    set.unexplainedPixels = unexplained;
    set.opacityMean = meanOpacity;
    set.opaqueShare = opaqueShare;
    return set;
}

TEST(SettingsProposal, TranslucentLogoKeepsTheCorrectedPictureUnblurred) {
    const ProposedSettings settings = proposeSettings(setWith(0.4, 0.0, 0), 0, 0);
    EXPECT_GE(settings.alpha, 200);
    EXPECT_EQ(settings.bb, 0);
}

// Each case is compared with the clean one or with its neighbour in strength, so the test fixes
// the order of the alphas and not their values, apart from the 0 of the nearly opaque logo.
TEST(SettingsProposal, StrengthFallsWithNoiseOpacityAndUnexplainedPixels) {
    const int clean = proposeSettings(setWith(0.4, 0.0, 0), 0, 0).alpha;
    const int compressed = proposeSettings(setWith(0.4, 0.0, 0, 3.0), 0, 0).alpha;
    // A scatter of -1 must not be taken for a very low one: its alpha has to land between those
    // for scatter 1 and 3.
    const int unknown = proposeSettings(setWith(0.4, 0.0, 0, -1), 0, 0).alpha;
    const int partlyOpaque = proposeSettings(setWith(0.6, 0.05, 0), 0, 0).alpha;
    const int opaque = proposeSettings(setWith(0.95, 0.9, 0), 0, 0).alpha;
    const int unexplained = proposeSettings(setWith(0.4, 0.0, 400), 0, 0).alpha;
    EXPECT_GT(clean, unknown);
    EXPECT_GT(unknown, compressed);
    EXPECT_GT(clean, partlyOpaque);
    EXPECT_GT(partlyOpaque, opaque);
    EXPECT_GT(clean, unexplained);
    EXPECT_EQ(opaque, 0);
    EXPECT_GT(proposeSettings(setWith(0.95, 0.9, 0), 0, 0).bb, 0);
}

// The set has opacity 0 and nothing unexplained, so it is the mode that marks it for a rebuild.
TEST(SettingsProposal, MaskOnlySetIsRebuiltAndTheWindowPassesThrough) {
    LogoSet set = setWith(0.0, 0.0, 0);
    set.mode = SetMode::MaskOnly;
    const ProposedSettings settings = proposeSettings(set, 1200, 9000);
    EXPECT_EQ(settings.alpha, 0);
    EXPECT_EQ(settings.startFrame, 1200);
    EXPECT_EQ(settings.endFrame, 9000);
}

}  // namespace
}  // namespace vanisk::extract
