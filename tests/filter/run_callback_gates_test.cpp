#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "support/processing_scenario.h"

namespace vanisk::test {
namespace {

// The masked centre of a 3 x 3 logo through the whole run, by mask kind and
// strength: grey 60 around it, 150 under it, 100 in the black bitmap (whose
// key is black), so the table correction gives 88.
struct KindCase {
    const char* name;
    char named;     // the file the path names
    bool maskFile;  // a mask file of its own beside the black bitmap
    int32_t kind, correctionMode;
    int32_t alpha;
    uint32_t centre;
    uint32_t bottomMiddle;  // the south side: a ramp from the black corner where the gradient runs
};

class MaskKinds : public ::testing::TestWithParam<KindCase> {};

TEST_P(MaskKinds, GateTheRebuild) {
    const KindCase& c = GetParam();
    Scenario s(5, 5);
    Picture black(3, 3, 0);
    black.at(1, 1) = grey(100);
    const Picture mask = maskPicture({"...", ".#.", "..."});
    std::map<char, Picture> files{{'0', black}};
    if (c.named == '3') files.emplace('3', mask);
    if (c.maskFile) files.emplace('2', mask);
    s.writeSet(files, c.named);
    s.instance->logoX = 1;
    s.instance->logoY = 1;
    s.instance->alpha = c.alpha;
    s.instance->whiteLevel = 230;
    s.instance->t1 = 10;
    s.instance->side = kSideSouth;
    s.startOrFail();
    ASSERT_EQ(s.instance->interpMaskKind, c.kind);
    ASSERT_EQ(s.instance->correctionMode, c.correctionMode);
    for (uint32_t& pixel : s.source.topDown) pixel = grey(60);
    s.in(1, 1) = grey(150);
    s.in(0, 0) = grey(0);
    s.run(0);
    EXPECT_EQ(s.out(1, 1), c.centre);
    EXPECT_EQ(s.out(0, 1), c.bottomMiddle);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MaskKinds,
    ::testing::Values(KindCase{"MaskFileRebuilds", '0', true, 1, 1, 0, grey(60), grey(20)},
                      KindCase{"BlackBitmapAsMaskRebuilds", '0', false, 2, 1, 0, grey(60), grey(20)},
                      KindCase{"BlackBitmapAsMaskCorrectsAt255", '0', false, 2, 1, 255, grey(88), grey(60)},
                      // The experimental kind keeps every pixel: neither rebuilt nor
                      // blended, and no side is rewritten.
                      KindCase{"ExperimentalKeepsTheFrame", '3', false, 3, 0, 0, grey(150), grey(60)}),
    [](const ::testing::TestParamInfo<KindCase>& caseInfo) { return std::string(caseInfo.param.name); });

// With alpha 255 outside the fades nothing is interpolated: no gradient, no
// rebuild, no budget blur; inside a fade the same setting rebuilds fully.
TEST(RunGates, FadeWindowOverridesAlpha255) {
    Scenario s(5, 5);
    s.useMask({"...", ".#.", "..."});
    s.instance->logoX = 1;
    s.instance->logoY = 1;
    s.instance->alpha = 255;
    s.instance->side = kSideSouth;
    s.instance->b2 = 5;
    s.instance->t1 = 10;
    s.instance->startFrame = 10;
    s.instance->fadeIn = 2;
    s.startOrFail();
    for (uint32_t& pixel : s.source.topDown) pixel = 0x55000000u | grey(60);
    s.in(1, 1) = 0x55000000u | grey(150);
    s.in(0, 0) = grey(0);
    s.run(13);  // past the fade: the plain copy
    EXPECT_EQ(s.destination.topDown, s.source.topDown);
    s.run(12);                         // the last frame of the fade
    EXPECT_EQ(s.out(0, 1), grey(20));  // the gradient from 0 to 60 over 3
    // The gradient makes the vertical estimate worse, so the first pass works
    // horizontally (60), and the budget blur then averages in the 20 below.
    EXPECT_EQ(s.out(1, 1), grey(50));
}

}  // namespace
}  // namespace vanisk::test
