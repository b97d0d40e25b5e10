// Every kind of logo, at several places, burnt into generated clips: the
// extraction must find its rectangle, measure its opacity and mask it.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "extract/support/clip_frames.h"
#include "logo_measures.h"
#include "support/test_support.h"

namespace vanisk::extract::test {
namespace {

// Runs each logo case through two parameterised tests that differ in how the frames reach the
// extractor. One hands over the rendered frames directly; the other first sends the clip through
// x264 and reads it back from a raw file. Both build a clip with a single placed logo, and that
// same placement later serves as the truth the result is measured against.
struct LogoCase {
    LogoKind kind;
    int x;
    int y;
};

void PrintTo(const LogoCase& logoCase, std::ostream* out) {
    *out << logoKindName(logoCase.kind) << " at " << logoCase.x << "," << logoCase.y;
}

// GoogleTest accepts only letters, digits and underscores here and wants each name once. Two kinds
// appear twice in the list, so the position tells those cases apart; a negative coordinate would
// put a minus sign in the name.
std::string caseName(const testing::TestParamInfo<LogoCase>& info) {
    return std::string(logoKindName(info.param.kind)) + "_at_" + std::to_string(info.param.x) + "_" +
           std::to_string(info.param.y);
}

ClipSpec clipWith(const LogoCase& logoCase, uint32_t seed) {
    ClipSpec clip;
    clip.seed = seed;
    LogoPlacement placement;
    placement.logo = makeLogo(logoCase.kind);
    placement.x = logoCase.x;
    placement.y = logoCase.y;
    clip.logos.push_back(placement);
    return clip;
}

// A failed extraction returns at the first check, before its set is measured. The figures are
// printed ahead of the other checks, so a passing run also shows how close it came to the limits.
void expectGoalsMet(const ExtractionResult& result, const LogoPlacement& truth) {
    ASSERT_EQ(result.failure, ExtractionFailure::None) << result.reason;
    const LogoMeasures measures = measureExtraction(result, truth);
    std::printf("    rectangle %d,%d,%d,%d (logo %d,%d,%d,%d)  opacity error %.4f  masked %.4f  opaque said so %.4f  "
                "frames %d of %d  keys %d,%d,%d  adjusted %d\n",
                result.set.rectangle.x, result.set.rectangle.y, result.set.rectangle.width,
                result.set.rectangle.height, measures.logoBox.x, measures.logoBox.y, measures.logoBox.width,
                measures.logoBox.height, measures.meanOpacityError, measures.visibleMasked,
                measures.opaqueSaidOpaque, result.framesUsed,
                result.framesRead, result.set.blackKey.red, result.set.blackKey.green, result.set.blackKey.blue,
                result.set.adjustedPixels);
    EXPECT_EQ(result.set.mode, SetMode::Full);
    expectLogoRecovered(measures);
    // A logo without an opaque interior keeps the default share of 1 and so passes this check.
    EXPECT_GE(measures.opaqueSaidOpaque, 0.95) << measures.opaquePixels << " opaque pixels";
    EXPECT_EQ(result.set.uncorrectedPixels, 0);
}

class ExtractionQuality : public testing::TestWithParam<LogoCase> {};

TEST_P(ExtractionQuality, FindsMeasuresAndMasksTheLogo) {
    const ClipSpec clip = clipWith(GetParam(), 11);
    expectGoalsMet(extractLogo(clip.width, clip.height, renderedFrames(clip)), clip.logos.front());
}

TEST_P(ExtractionQuality, MeetsTheGoalsThroughX264) {
    if (!x264Available()) GTEST_SKIP() << "ffmpeg with libx264 is not installed";
    const ClipSpec clip = clipWith(GetParam(), 12);
    // The folder has to stay in scope until extractLogo has read the raw file.
    const vanisk::test::TempFolder folder;
    const std::string raw = folder.file("through-x264.raw");
    ASSERT_TRUE(roundTripThroughX264(clip, raw));
    const ExtractionResult result = extractLogo(clip.width, clip.height, rawFileFrames(raw, clip.width, clip.height));
    expectGoalsMet(result, clip.logos.front());
}

INSTANTIATE_TEST_SUITE_P(LogoKinds, ExtractionQuality,
                         testing::Values(LogoCase{LogoKind::TranslucentWhiteText, 540, 24},
                                         LogoCase{LogoKind::OpaqueEmblem, 30, 20},
                                         LogoCase{LogoKind::BoxUnderText, 520, 300},
                                         LogoCase{LogoKind::PureRed, 24, 306},
                                         LogoCase{LogoKind::FadingText, 284, 18},
                                         LogoCase{LogoKind::TranslucentWhiteText, 20, 310},
                                         LogoCase{LogoKind::PureRed, 560, 40}),
                         caseName);

}  // namespace
}  // namespace vanisk::extract::test
