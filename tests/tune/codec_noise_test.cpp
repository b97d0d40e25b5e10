#include "tune/codec_noise.h"

#include <gtest/gtest.h>

#include "generated_clip.h"
#include "tune/tune_samples.h"

namespace vanisk::tune::test {
namespace {

constexpr PixelRect kLogoPlace{236, 12, 64, 28};

struct NoiseCase {
    LogoKind kind;
    double sigma;
    std::vector<int> runStarts;  // eight-frame runs
    const char* method;
};

const NoiseCase kNoiseCases[] = {
    // Runs over every scene: the flat and the dark ones have flat rings.
    {LogoKind::OpaqueEmblem, 1.5, {2, 20, 42, 66, 90, 110}, "flat frames"},
    {LogoKind::OpaqueEmblem, 3.0, {2, 20, 42, 66, 90, 110}, "flat frames"},
    // Clipped at white in part, and translucent: the picture shows through.
    {LogoKind::TranslucentWhiteText, 3.0, {2, 20, 42, 66, 90, 110}, "flat frames"},
    {LogoKind::BoxUnderText, 2.0, {2, 20, 42, 66, 90, 110}, "flat frames"},
    // Only the detailed scene: no ring is flat.
    {LogoKind::OpaqueEmblem, 2.5, {25, 33}, "high frequencies"},
};

TEST(CodecNoise, MeasuredStrengthIsCloseToTheClipsOwn) {
    for (const NoiseCase& c : kNoiseCases) {
        SCOPED_TRACE(std::string(logoKindName(c.kind)) + " " + std::to_string(c.sigma));
        const KnownLogo logo = makeKnownLogo(c.kind, kLogoPlace.width, kLogoPlace.height);
        const GeneratedClip clip = makeClip(logo, kLogoPlace, 320, 180, 120, c.sigma, 5);
        LogoModel model;
        ASSERT_EQ(logoFromBitmaps(bitmapSetOf(logo), kLogoPlace, model), "");
        TuneSamples samples = startSamples(model, 320, 180, 2);
        for (int start : c.runStarts) ASSERT_EQ(addSampleRun(samples, clipViews(clip, start, 8)), "");
        const CodecNoise noise = estimateCodecNoise(samples);
        EXPECT_EQ(noise.method, c.method);
        for (double sigma : noise.sigma) EXPECT_NEAR(sigma, c.sigma, 0.15 * c.sigma);
    }
}

}  // namespace
}  // namespace vanisk::tune::test
