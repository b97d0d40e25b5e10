// The clips the extraction must refuse, and the special ones it must still
// handle: a logo present in part of the clip, a still picture, letterbox
// bars, a rectangle given by the user.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "extract/support/clip_frames.h"
#include "logo_measures.h"

namespace vanisk::extract::test {
namespace {

ExtractionResult extract(const ClipSpec& clip, const ExtractionOptions& options = {}) {
    return extractLogo(clip.width, clip.height, renderedFrames(clip), options);
}

// One row of the refusal table. The name also becomes part of the test's name, so it must be
// unique and hold only letters, digits and underscores. reasonPart is searched for as a substring,
// so the rest of the message may change freely.
struct RefusalCase {
    const char* name;
    ClipSpec clip;
    ExtractionFailure failure;
    const char* reasonPart;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// RefusalCase. Without it a failing case would be printed as the raw bytes of the struct.
void PrintTo(const RefusalCase& refusal, std::ostream* out) { *out << refusal.name; }

std::vector<RefusalCase> refusalCases() {
    std::vector<RefusalCase> cases;
    {
        ClipSpec clip;
        clip.seed = 21;
        cases.push_back({"no_logo", clip, ExtractionFailure::NoStaticLogo, "no static logo found in 240 frames"});
    }
    {
        // The logo jumps to another corner every 80 frames.
        ClipSpec clip;
        clip.seed = 22;
        clip.logos = {placedLogo(LogoKind::OpaqueEmblem, 30, 20, 0, 80), placedLogo(LogoKind::OpaqueEmblem, 560, 20, 80, 160),
                      placedLogo(LogoKind::OpaqueEmblem, 560, 290, 160, 240)};
        cases.push_back({"moving_logo", clip, ExtractionFailure::LogoChanges, "changes over the clip"});
    }
    {
        // Two designs take turns at one place, every ten frames.
        ClipSpec clip;
        clip.seed = 23;
        for (int64_t from = 0; from < 240; from += 20) {
            clip.logos.push_back(placedLogo(LogoKind::TranslucentWhiteText, 540, 24, from, from + 10));
            clip.logos.push_back(placedLogo(LogoKind::PureRed, 550, 20, from + 10, from + 20));
        }
        cases.push_back({"animated_logo", clip, ExtractionFailure::LogoChanges, "changes over the clip"});
    }
    {
        // A logo of opacity 0.1 is found, but too faint to be worth a set.
        ClipSpec clip;
        clip.seed = 25;
        clip.logos = {placedLogo(LogoKind::TranslucentWhiteText, 540, 24)};
        for (float& alpha : clip.logos.front().logo.alpha) alpha *= 0.2f;
        cases.push_back({"faint_logo", clip, ExtractionFailure::NoStaticLogo, "opaque)"});
    }
    {
        ClipSpec clip;
        clip.seed = 24;
        clip.frames = 20;
        clip.logos = {placedLogo(LogoKind::OpaqueEmblem, 30, 20)};
        cases.push_back({"too_short", clip, ExtractionFailure::TooFewFrames, "too short: 20 frames sampled"});
    }
    {
        // One still shot: the emblem is as still as the picture around it,
        // and nothing changes behind it to measure its opacity by.
        ClipSpec clip;
        clip.seed = 32;
        clip.still = true;
        clip.logos = {placedLogo(LogoKind::OpaqueEmblem, 560, 24)};
        cases.push_back({"one_still_shot", clip, ExtractionFailure::NoStaticLogo,
                         "no static logo found in 240 frames: they hold one scene, in which nothing tells a logo from "
                         "the picture that holds still, nor can its opacity be measured; give --rect"});
    }
    return cases;
}

class ExtractionRefusal : public testing::TestWithParam<RefusalCase> {};

TEST_P(ExtractionRefusal, SaysWhy) {
    const ExtractionResult result = extract(GetParam().clip);
    EXPECT_EQ(result.failure, GetParam().failure) << result.reason;
    EXPECT_NE(result.reason.find(GetParam().reasonPart), std::string::npos) << result.reason;
    // A refusal must not leave a half-filled set behind for a caller to use.
    EXPECT_TRUE(result.set.mask.bytes.empty());
}

std::string refusalName(const testing::TestParamInfo<RefusalCase>& refusal) { return refusal.param.name; }

INSTANTIATE_TEST_SUITE_P(Clips, ExtractionRefusal, testing::ValuesIn(refusalCases()), refusalName);

// A rectangle the user drew is refused in words about that rectangle: a
// logo that changes there, or none at all, is not a set.
TEST(ExtractionCases, AGivenRectangleWithoutASteadyLogoIsRefused) {
    struct Case {
        const char* name;
        ClipSpec clip;
        PixelRect rectangle;
        ExtractionFailure failure;
        const char* reasonStart;
    };
    std::vector<Case> cases;
    for (const RefusalCase& refusal : refusalCases()) {
        if (std::string(refusal.name) == "animated_logo") {
            cases.push_back({"animated", refusal.clip, PixelRect{530, 14, 100, 60}, ExtractionFailure::LogoChanges,
                             "no steady logo in the given rectangle (an animated logo, or none there): "});
        }
        if (std::string(refusal.name) == "no_logo") {
            cases.push_back({"empty", refusal.clip, PixelRect{300, 150, 60, 40}, ExtractionFailure::NoStaticLogo,
                             "no logo in the given rectangle: at most 0."});
        }
    }
    ASSERT_EQ(cases.size(), 2u);
    for (const Case& c : cases) {
        ExtractionOptions options;
        options.rectangle = c.rectangle;
        const ExtractionResult result = extract(c.clip, options);
        EXPECT_EQ(result.failure, c.failure) << c.name << ": " << result.reason;
        EXPECT_EQ(result.reason.rfind(c.reasonStart, 0), 0u) << c.name << ": " << result.reason;
        EXPECT_TRUE(result.set.mask.bytes.empty()) << c.name;
    }
}

TEST(ExtractionCases, LogoInPartOfTheClipIsFittedWhereItShowsAndTheWindowProposed) {
    ClipSpec clip;
    clip.seed = 31;
    clip.logos = {placedLogo(LogoKind::TranslucentWhiteText, 540, 24, 100, 240)};
    const ExtractionResult result = extract(clip);
    ASSERT_EQ(result.failure, ExtractionFailure::None) << result.reason;
    const LogoMeasures measures = measureExtraction(result, clip.logos.front());
    expectLogoRecovered(measures);
    EXPECT_GE(result.firstShowing, 100);
    EXPECT_LE(result.firstShowing, 105);
    EXPECT_EQ(result.lastShowing, 239);
    EXPECT_GE(result.windowStart, 90);
    EXPECT_LE(result.windowStart, 100);
    EXPECT_EQ(result.windowEnd, 0);
    EXPECT_LE(result.framesShowing, 140);
}

// Every `step`th frame of the clip, and runs of any frames read on demand,
// as a host that seeks hands them over.
FramePass everyNthFrame(const ClipSpec& clip, int step) {
    return [clip, step](const std::function<void(const FrameView&)>& take) {
        std::vector<uint8_t> frame;
        for (int i = 0; i < clip.frames; i += step) {
            renderFrame(clip, i, frame);
            take(FrameView{frame.data(), clip.width, clip.height, static_cast<ptrdiff_t>(clip.width) * 4, i, 0, 0});
        }
        return true;
    };
}

FrameRun framesOnDemand(const ClipSpec& clip, int& framesRead) {
    return [clip, &framesRead](int64_t first, int count, const std::function<void(const FrameView&)>& take) {
        std::vector<uint8_t> frame;
        for (int64_t i = first; i < first + count && i < clip.frames; ++i) {
            renderFrame(clip, static_cast<int>(i), frame);
            ++framesRead;
            take(FrameView{frame.data(), clip.width, clip.height, static_cast<ptrdiff_t>(clip.width) * 4, i, 0, 0});
        }
        return true;
    };
}

// An ad break in the middle: the logo shows in frames 0 .. 329 and from 470
// on. Sampled every fifth frame, the segments' edges are then found to the
// frame or two on runs read between the samples, and each window's fade
// covers what is left open.
TEST(ExtractionCases, AnAdBreakSplitsTheLogoIntoSegmentsWithEdgesNarrowedBetweenTheSamples) {
    ClipSpec clip;
    clip.seed = 37;
    constexpr int64_t kLastBefore = 329;
    constexpr int64_t kFirstAfter = 470;
    clip.frames = 800;
    clip.logos = {placedLogo(LogoKind::OpaqueEmblem, 540, 24, 0, kLastBefore + 1),
                  placedLogo(LogoKind::OpaqueEmblem, 540, 24, kFirstAfter)};
    int framesRead = 0;
    const Extraction extraction = extractLogos(clip.width, clip.height, everyNthFrame(clip, 5), {},
                                               framesOnDemand(clip, framesRead));
    ASSERT_EQ(extraction.failure, ExtractionFailure::None) << extraction.reason;
    ASSERT_EQ(extraction.logos.size(), 1u);
    const ExtractionResult& logo = extraction.logos.front();
    ASSERT_EQ(logo.segments.size(), 2u);
    EXPECT_EQ(logo.segments[0].lastAbsentBefore, -1);
    EXPECT_NEAR(static_cast<double>(logo.segments[0].lastShowing), static_cast<double>(kLastBefore), 2);
    EXPECT_NEAR(static_cast<double>(logo.segments[1].firstShowing), static_cast<double>(kFirstAfter), 2);
    EXPECT_EQ(logo.segments[1].firstAbsentAfter, -1);
    EXPECT_LE(logo.segments[0].firstAbsentAfter - logo.segments[0].lastShowing, 1);
    EXPECT_LE(logo.segments[1].firstShowing - logo.segments[1].lastAbsentBefore, 1);
    EXPECT_GT(extraction.edgeProbes, 0);
    EXPECT_LE(framesRead, 3 * extraction.edgeProbes);
    const SegmentSettings windows;
    ASSERT_EQ(logo.windows.size(), 2u);
    // The windows hold every frame of the logo and no more than the margin
    // without it; the fades cover the frames next to each inner edge.
    EXPECT_EQ(logo.windows[0].start, 0);
    EXPECT_GE(logo.windows[0].end, kLastBefore);
    EXPECT_LE(logo.windows[0].end, kLastBefore + windows.margin + 2);
    EXPECT_GE(logo.windows[0].fadeOut, logo.windows[0].end - kLastBefore);
    EXPECT_LE(logo.windows[1].start, kFirstAfter);
    EXPECT_GE(logo.windows[1].start, kFirstAfter - windows.margin - 2);
    EXPECT_GE(logo.windows[1].fadeIn, kFirstAfter - logo.windows[1].start);
    EXPECT_EQ(logo.windows[1].end, 0);
    // Two windows are two instances: the settings' own window stays open.
    EXPECT_EQ(logo.windowStart, 0);
    EXPECT_EQ(logo.windowEnd, 0);
}

// Two logos in opposite corners, one coming in late: a set for each, the
// late one fitted on the frames that show it.
TEST(ExtractionCases, EveryLogoOfTheFrameGetsItsOwnSetAndSegments) {
    ClipSpec clip;
    clip.seed = 38;
    clip.logos = {placedLogo(LogoKind::OpaqueEmblem, 24, 20), placedLogo(LogoKind::TranslucentWhiteText, 520, 300, 80)};
    const Extraction extraction = extractLogos(clip.width, clip.height, renderedFrames(clip));
    ASSERT_EQ(extraction.failure, ExtractionFailure::None) << extraction.reason;
    ASSERT_EQ(extraction.logos.size(), 2u);
    for (const ExtractionResult& logo : extraction.logos) {
        const bool late = logo.set.rectangle.x > clip.width / 2;
        const LogoPlacement& truth = clip.logos[late ? 1 : 0];
        expectLogoRecovered(measureExtraction(logo, truth));
        ASSERT_EQ(logo.windows.size(), 1u);
        if (late) {
            EXPECT_NEAR(static_cast<double>(logo.windows[0].start), 80, 4);
            EXPECT_LE(logo.framesShowing, 160);
        } else {
            EXPECT_EQ(logo.windows[0], SegmentWindow{});
        }
    }
}

// The layer widened `factor` times, each column taken from the nearest one.
LogoLayer widened(const LogoLayer& layer, double factor) {
    LogoLayer wide;
    wide.width = static_cast<int>(layer.width * factor);
    wide.height = layer.height;
    for (int row = 0; row < wide.height; ++row) {
        for (int column = 0; column < wide.width; ++column) {
            // Dividing by the factor maps back to the source column: with 2.4, columns 0 to 2 read
            // source column 0 and column 3 reads column 1. As the new width is rounded down, the
            // last column still falls inside the source row. The factor must be above zero.
            const size_t from = static_cast<size_t>(row) * layer.width + static_cast<size_t>(column / factor);
            wide.alpha.push_back(layer.alpha[from]);
            for (int ch = 0; ch < 3; ++ch) wide.colour.push_back(layer.colour[from * 3 + ch]);
        }
    }
    return wide;
}

TEST(ExtractionCases, WideFadingTextInTheLowerBandIsFound) {
    // A channel's name wider than a quarter of the frame, fading out to its right.
    ClipSpec clip;
    clip.seed = 36;
    clip.logos = {placedLogo(LogoKind::FadingText, 26, 306)};
    clip.logos.front().logo = widened(clip.logos.front().logo, 2.4);
    ASSERT_GT(clip.logos.front().logo.width, clip.width / 4);
    const ExtractionResult result = extract(clip);
    ASSERT_EQ(result.failure, ExtractionFailure::None) << result.reason;
    const LogoMeasures measures = measureExtraction(result, clip.logos.front());
    expectLogoRecovered(measures);
}

TEST(ExtractionCases, StillPictureWithAGivenRectangleGivesAMaskOnlySetWithANote) {
    // Searched alone, the still shot is refused (see the refusals); the
    // rectangle the user gives for it is rebuilt.
    ClipSpec clip;
    clip.seed = 32;
    clip.still = true;
    clip.logos = {placedLogo(LogoKind::OpaqueEmblem, 560, 24)};
    ExtractionOptions options;
    options.rectangle = PixelRect{554, 18, 52, 52};
    const ExtractionResult result = extract(clip, options);
    ASSERT_EQ(result.failure, ExtractionFailure::None) << result.reason;
    EXPECT_EQ(result.set.mode, SetMode::MaskOnly);
    EXPECT_EQ(result.method, FitMethod::Still);
    EXPECT_TRUE(result.set.overBlack.bytes.empty());
    ASSERT_FALSE(result.notes.empty());
    EXPECT_NE(result.notes.front().find("hardly changes"), std::string::npos) << result.notes.front();
    const LogoMeasures measures = measureExtraction(result, clip.logos.front());
    EXPECT_TRUE(measures.rectangleHoldsLogo);
    EXPECT_GE(measures.visibleMasked, 0.99);
}

TEST(ExtractionCases, AFainterPatternLeftOutOfTheRectangleIsNamedWithTheRectangleToGive) {
    // A thin line 20 pixels below the emblem shows in every other scene: too
    // seldom to be joined to it, too often to be passed over in silence.
    ClipSpec clip;
    clip.seed = 47;
    clip.logos = {placedLogo(LogoKind::OpaqueEmblem, 540, 20)};
    LogoPlacement line;
    line.logo.width = 40;
    line.logo.height = 3;
    line.logo.alpha.assign(120, 0.2f);
    line.logo.colour.assign(360, 255.0f);
    line.x = 540;
    line.y = 80;
    burnInScenes(clip, line, 2);
    const ExtractionResult result = extract(clip);
    ASSERT_EQ(result.failure, ExtractionFailure::None) << result.reason;
    ASSERT_EQ(result.notes.size(), 1u);
    // The rectangle holds both, with the margin the fit adds round a found box.
    EXPECT_EQ(result.notes.front(),
              "a fainter pattern, 44x8 at 538,78, shows with the logo found 44x44 at 538,18 but was left out of its "
              "rectangle: if it belongs to the logo, give --rect 532,12,56,80");
}

TEST(ExtractionCases, LogoNextToALetterboxBarIsFound) {
    ClipSpec clip;
    clip.seed = 33;
    clip.barHeight = 44;
    clip.logos = {placedLogo(LogoKind::TranslucentWhiteText, 540, 52)};
    const ExtractionResult result = extract(clip);
    ASSERT_EQ(result.failure, ExtractionFailure::None) << result.reason;
    const LogoMeasures measures = measureExtraction(result, clip.logos.front());
    expectLogoRecovered(measures);
}

TEST(ExtractionCases, GivenRectangleIsFittedWithoutASearch) {
    ClipSpec clip;
    clip.seed = 34;
    clip.logos = {placedLogo(LogoKind::BoxUnderText, 300, 150)};
    ExtractionOptions options;
    options.rectangle = PixelRect{290, 140, 104, 52};
    const ExtractionResult result = extract(clip, options);
    ASSERT_EQ(result.failure, ExtractionFailure::None) << result.reason;
    EXPECT_TRUE(rectContains(*options.rectangle, result.set.rectangle));
    const LogoMeasures measures = measureExtraction(result, clip.logos.front());
    expectLogoRecovered(measures);
    EXPECT_EQ(result.framesRead, 240);
}

TEST(ExtractionCases, GivenRectangleOverALateLogoIsFittedOnTheFramesThatShowIt) {
    ClipSpec clip;
    clip.seed = 37;
    clip.logos = {placedLogo(LogoKind::TranslucentWhiteText, 540, 24, 140, 240)};
    ExtractionOptions options;
    options.rectangle = PixelRect{530, 14, 104, 48};
    const ExtractionResult result = extract(clip, options);
    ASSERT_EQ(result.failure, ExtractionFailure::None) << result.reason;
    EXPECT_GE(result.firstShowing, 140);
    EXPECT_LE(result.framesShowing, 100);
    const LogoMeasures measures = measureExtraction(result, clip.logos.front());
    expectLogoRecovered(measures);
}

TEST(ExtractionCases, TexturedSurroundingsAreFittedWhereThePictureIsFlatAcrossAPixelElseByTheSpread) {
    // Every scene a moving texture: the ring is never flat all round, but
    // often straight across a pixel. With the line fit's frames out of
    // reach, the spread of the values gives the opacity.
    ClipSpec clip;
    clip.seed = 35;
    clip.textured = true;
    clip.logos = {placedLogo(LogoKind::TranslucentWhiteText, 540, 24)};
    struct Case {
        int minimumLineFrames;
        FitMethod method;
    };
    for (const Case& c : {Case{FitSettings{}.minimumLineFrames, FitMethod::Line}, Case{100000, FitMethod::Spread}}) {
        ExtractionOptions options;
        options.fit.minimumLineFrames = c.minimumLineFrames;
        const ExtractionResult result = extract(clip, options);
        ASSERT_EQ(result.failure, ExtractionFailure::None) << result.reason;
        EXPECT_EQ(result.method, c.method);
        const LogoMeasures measures = measureExtraction(result, clip.logos.front());
        std::printf("    %s fit: opacity error %.4f, masked %.4f\n", c.method == FitMethod::Line ? "line" : "spread",
                    measures.meanOpacityError, measures.visibleMasked);
        expectLogoRecovered(measures);
    }
}

TEST(ExtractionCases, GivenRectangleThatFillsTheFrameIsRefused) {
    ClipSpec clip;
    clip.frames = 40;
    ExtractionOptions options;
    // Covers the full 640x360 and so lies within the frame; the refusal is about the missing
    // surroundings, not about the bounds.
    options.rectangle = PixelRect{0, 0, 640, 360};
    const ExtractionResult result = extract(clip, options);
    EXPECT_EQ(result.failure, ExtractionFailure::BadRectangle);
    EXPECT_EQ(result.reason, "the rectangle leaves no picture around it to compare the logo with");
}

TEST(ExtractionCases, FramesTooSmallToSearchAreRefused) {
    // Four bytes a pixel, giving the row length of 48 passed below. All 40 views point into this
    // one buffer, so it must outlive the extractLogo() call.
    const std::vector<uint8_t> frame(12 * 10 * 4, 128);
    const FramePass pass = [&](const std::function<void(const FrameView&)>& take) {
        for (int i = 0; i < 40; ++i) take(FrameView{frame.data(), 12, 10, 48, i, 0, 0});
        return true;
    };
    const ExtractionResult result = extractLogo(12, 10, pass);
    EXPECT_EQ(result.failure, ExtractionFailure::NoStaticLogo);
    EXPECT_EQ(result.reason, "frames of 12x10 are too small to search for a logo");
}

TEST(ExtractionCases, GivenRectangleOutsideTheFrameIsRefused) {
    ClipSpec clip;
    clip.frames = 40;
    ExtractionOptions options;
    // The right edge is 600 + 80 = 680, 40 pixels past the frame's 640, while rows 10 to 49 fit.
    // Crossing a single side is enough to be refused.
    options.rectangle = PixelRect{600, 10, 80, 40};
    const ExtractionResult result = extract(clip, options);
    EXPECT_EQ(result.failure, ExtractionFailure::BadRectangle);
    EXPECT_EQ(result.reason, "the rectangle reaches outside the 640x360 frame");
}

}  // namespace
}  // namespace vanisk::extract::test
