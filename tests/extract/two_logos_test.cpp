// Two logos found together: each gets the set it gets when it is alone in
// the clip, whatever the other one does.
#include <gtest/gtest.h>

#include <vector>

#include "extract/support/clip_frames.h"
#include "logo_measures.h"

namespace vanisk::extract::test {
namespace {

// Picks by half of the default 640 pixel frame and returns the first match, so it suits one logo a
// side. The pointer refers into `extraction` and must not outlive it; null means that side has
// none.
const LogoSet* setAt(const Extraction& extraction, int x) {
    for (const ExtractionResult& logo : extraction.logos)
        if ((logo.set.rectangle.x < 320) == (x < 320)) return &logo.set;
    return nullptr;
}

TEST(TwoLogos, EachLogoFoundTogetherGetsTheSetItGetsAlone) {
    ClipSpec both;
    both.seed = 41;
    // The emblem covers columns 24 to 63 and the text 500 to 571, one on each side of setAt's
    // divide.
    both.logos = {placedLogo(LogoKind::OpaqueEmblem, 24, 20), placedLogo(LogoKind::TranslucentWhiteText, 500, 300)};
    const Extraction together = extractLogos(both.width, both.height, renderedFrames(both));
    ASSERT_EQ(together.failure, ExtractionFailure::None) << together.reason;
    ASSERT_EQ(together.logos.size(), 2u);
    for (const LogoPlacement& logo : both.logos) {
        // Copying the spec keeps the seed, so background and noise are identical and only the
        // other logo is gone. That is why the bytes can be compared exactly.
        ClipSpec alone = both;
        alone.logos = {logo};
        const Extraction single = extractLogos(alone.width, alone.height, renderedFrames(alone));
        ASSERT_EQ(single.failure, ExtractionFailure::None) << single.reason;
        ASSERT_EQ(single.logos.size(), 1u);
        const LogoSet* found = setAt(together, logo.x);
        ASSERT_NE(found, nullptr);
        const LogoSet& own = single.logos.front().set;
        EXPECT_EQ(found->rectangle, own.rectangle);
        EXPECT_EQ(found->overBlack.bytes, own.overBlack.bytes);
        EXPECT_EQ(found->overWhite.bytes, own.overWhite.bytes);
        EXPECT_EQ(found->mask.bytes, own.mask.bytes);
    }
}

}  // namespace
}  // namespace vanisk::extract::test
