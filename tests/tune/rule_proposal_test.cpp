// The proposal without measuring: a mostly translucent logo keeps the
// corrected picture, an opaque one (or a mask alone) is rebuilt.
#include "tune/rule_proposal.h"

#include <gtest/gtest.h>

namespace vanisk::tune {
namespace {

// Ten masked pixels, `opaque` of them with one channel at `strongest`, the
// rest at opacity 0.5; two unmasked pixels of opacity 1 that never count.
LogoModel logoWith(int opaque, float strongest) {
    LogoModel logo;
    logo.rect = PixelRect{0, 0, 12, 1};
    logo.opacity.assign(12 * 3, 0.5f);
    logo.colour.assign(12 * 3, 255.0f);
    logo.mask.assign(12, 1);
    for (int k = 10; k < 12; ++k) {
        logo.mask[k] = 0;
        for (int c = 0; c < 3; ++c) logo.opacity[k * 3 + c] = 1.0f;
    }
    for (int k = 0; k < opaque; ++k) logo.opacity[k * 3 + 1] = strongest;
    return logo;
}

TEST(RuleProposal, TranslucentLogosAreCorrectedAndOpaqueOnesRebuilt) {
    struct Case {
        const char* name;
        LogoModel logo;
        const char* expected;
    };
    LogoModel unmasked = logoWith(0, 0);
    unmasked.mask.assign(12, 0);
    const Case cases[] = {
        {"translucent", logoWith(0, 0), "--alpha 230 --bb 0 --b2 5 --b3 20 --scene 10 --t1 10 --t2 25 --t3 40"},
        // A tenth of the pixels may be opaque in one channel.
        {"a tenth opaque", logoWith(1, 0.9f), "--alpha 230 --bb 0 --b2 5 --b3 20 --scene 10 --t1 10 --t2 25 --t3 40"},
        {"two tenths opaque", logoWith(2, 0.9f), "--alpha 0 --bb 10 --b2 5 --b3 20 --scene 10 --t1 10 --t2 25 --t3 40"},
        // 0.8 itself is not opaque: its noise gain is five.
        {"at the limit", logoWith(5, 0.8f), "--alpha 230 --bb 0 --b2 5 --b3 20 --scene 10 --t1 10 --t2 25 --t3 40"},
        // A mask alone is modelled opaque all over.
        {"mask only", logoWith(10, 1.0f), "--alpha 0 --bb 10 --b2 5 --b3 20 --scene 10 --t1 10 --t2 25 --t3 40"},
        {"nothing masked", unmasked, "--alpha 0 --bb 10 --b2 5 --b3 20 --scene 10 --t1 10 --t2 25 --t3 40"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(settingsFlags(ruleBasedProposal(c.logo)), c.expected);
    }
}

}  // namespace
}  // namespace vanisk::tune
