#include "motion_fill/motion_fill.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "moving_scene.h"

namespace vanisk::motion_fill {
namespace {

using testing::borrowOverClip;
using testing::burnLogo;
using testing::fillError;
using testing::FillError;
using testing::logoMask;
using testing::makeTexture;
using testing::Picture;
using testing::renderFrame;

constexpr int kWidth = 192, kHeight = 144;
const extract::PixelRect kLogo{72, 56, 48, 32};

MotionFillSettings testSettings() {
    MotionFillSettings settings;
    settings.reach = 8;
    settings.margin = 24;
    return settings;
}

struct Clip {
    std::vector<Picture> clean;
    std::vector<Picture> burnt;
};

// Frames whose camera map is camera(t), what `decorate` adds to frame t
// (a subject) over the scene; the logo burnt into each.
Clip filmClip(const testing::Texture& texture, int frames, const std::function<AffineMap(int)>& camera,
              const std::vector<uint8_t>& mask, const extract::PixelRect& logo = kLogo,
              const std::function<void(int, Picture&)>& decorate = {}) {
    Clip clip;
    for (int t = 0; t < frames; ++t) {
        clip.clean.push_back(renderFrame(texture, kWidth, kHeight, camera(t)));
        if (decorate) decorate(t, clip.clean.back());
        clip.burnt.push_back(burnLogo(clip.clean.back(), logo, mask));
    }
    return clip;
}

// On the frames at least `edge` from either end of the clip, at least
// `coverage` of the hidden pixels borrowed, `meanError` levels off at most.
void expectMostlyBorrowed(const std::vector<BorrowedFill>& fills, const Clip& clip, const std::vector<uint8_t>& mask,
                          std::size_t edge, double coverage, double meanError) {
    for (std::size_t t = edge; t + edge < fills.size(); ++t) {
        SCOPED_TRACE(t);
        const FillError error = fillError(fills[t], clip.clean[t], mask);
        EXPECT_GE(error.borrowed, coverage * error.masked);
        EXPECT_LE(error.meanError, meanError);
    }
}

// A square of the subject's texture over the frame, cut at its edge.
void pasteSubject(Picture& frame, const testing::Texture& subject, int left, int top, int width, int height) {
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width && left + x < frame.width; ++x) {
            const uint8_t* from = subject.bgr.data() + 3 * (static_cast<std::size_t>(y) * subject.width + x);
            std::copy(from, from + 3, frame.at(left + x, top + y));
        }
    }
}

struct PanCase {
    const char* name;
    double dx, dy;  // per frame
    bool ellipse;
    // Bounds on the borrowed pixels; a bilinear sample of a frame that is
    // itself a bilinear sample of this sharp texture is off by a few levels.
    double meanError, largestError;
};

class PannedScene : public ::testing::TestWithParam<PanCase> {};

// The camera pans over a still scene: the pixels the logo hides in one
// frame were in view a few frames before or after, and the borrowed ones
// match the hidden truth.
TEST_P(PannedScene, BorrowedPixelsMatchTheHiddenPicture) {
    const PanCase& c = GetParam();
    const testing::Texture texture = makeTexture(360, 240, 7);
    const std::vector<uint8_t> mask = logoMask(kLogo, c.ellipse);
    const Clip clip =
        filmClip(texture, 25, [&](int t) { return translationMap(20 + c.dx * t, 20 + c.dy * t); }, mask);
    const std::vector<BorrowedFill> fills = borrowOverClip(testSettings(), clip.burnt, kLogo, mask);
    ASSERT_EQ(fills.size(), clip.clean.size());
    for (std::size_t t = 0; t < fills.size(); ++t) {
        SCOPED_TRACE(t);
        EXPECT_EQ(fills[t].frame, static_cast<int64_t>(t));
        const FillError error = fillError(fills[t], clip.clean[t], mask);
        EXPECT_LE(error.meanError, c.meanError);
        EXPECT_LE(error.largestError, c.largestError);
        // With frames on both sides within reach, every hidden pixel came
        // into view in one of them.
        if (t >= 8 && t + 8 < fills.size()) {
            EXPECT_EQ(error.borrowed, error.masked);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Shifts, PannedScene,
                         ::testing::Values(PanCase{"whole_pixels", 4, 0, false, 0.05, 1},
                                           PanCase{"whole_pixels_diagonal", -4, 3, true, 0.05, 1},
                                           PanCase{"sub_pixel", 3.5, 1.25, false, 3.0, 24},
                                           PanCase{"sub_pixel_ellipse", -3.75, -2.5, true, 3.0, 24}),
                         [](const auto& tested) { return std::string(tested.param.name); });

// The logo's rectangle shows a static white beyond its ellipse of rebuilt
// pixels (the faint part of a logo that the set's mask leaves out): given
// as covered, it is never a source, and every borrowed pixel is the
// scene's; left out, the white is taken for the scene wherever the pan
// brings it over the ellipse.
TEST(MotionFill, CoveredPixelsAreNeverSources) {
    const testing::Texture texture = makeTexture(360, 240, 7);
    const std::vector<uint8_t> ellipse = logoMask(kLogo, true);
    const std::vector<uint8_t> rectangle = logoMask(kLogo, false);
    const Clip clip = filmClip(texture, 25, [](int t) { return translationMap(20 + 4 * t, 20); }, rectangle);
    const auto largestError = [&](const uint8_t* covered) {
        MotionFill borrower(testSettings(), kWidth, kHeight, kLogo, ellipse.data(), kLogo.width, {}, covered);
        int largest = 0;
        for (int t = 0; t < 25; ++t) {
            borrower.addFrame(clip.burnt[static_cast<std::size_t>(t)].view(t));
            if (t < 8) continue;
            const int64_t filled = t - 8;
            largest = std::max(largest, fillError(borrower.borrow(filled), clip.clean[static_cast<std::size_t>(filled)],
                                                  ellipse).largestError);
        }
        return largest;
    };
    EXPECT_LE(largestError(rectangle.data()), 1);
    EXPECT_GT(largestError(nullptr), 60);
}

// The weight of a pixel the borrowing reaches rises over the ramp's frames
// rather than jumping from the filter's picture to the borrowed one.
TEST(MotionFill, WeightsRiseOverTheRamp) {
    const testing::Texture texture = makeTexture(360, 240, 7);
    const std::vector<uint8_t> mask = logoMask(kLogo, false);
    const Clip clip = filmClip(texture, 12, [](int t) { return translationMap(20 + 4 * t, 20); }, mask);
    const std::vector<BorrowedFill> fills = borrowOverClip(testSettings(), clip.burnt, kLogo, mask);
    const std::size_t middle = static_cast<std::size_t>(kLogo.height / 2) * kLogo.width + 2;
    EXPECT_EQ(fills[0].weights[middle], 85);
    EXPECT_EQ(fills[1].weights[middle], 170);
    EXPECT_EQ(fills[2].weights[middle], 255);
}

// A still camera: every frame shows the same picture under the logo, so
// there is nothing to borrow and the fill is empty, codec noise or not.
TEST(MotionFill, StaticSceneBorrowsNothing) {
    const testing::Texture texture = makeTexture(360, 240, 11);
    const std::vector<uint8_t> mask = logoMask(kLogo, true);
    Clip clip = filmClip(texture, 16, [](int) { return translationMap(30, 30); }, mask);
    uint32_t state = 1;
    for (Picture& frame : clip.burnt) {
        for (uint8_t& byte : frame.bgra) {
            state = state * 1664525u + 1013904223u;
            byte = static_cast<uint8_t>(std::clamp(byte + static_cast<int>(state >> 30) - 1, 0, 255));
        }
    }
    for (const BorrowedFill& fill : borrowOverClip(testSettings(), clip.burnt, kLogo, mask))
        EXPECT_EQ(fill.borrowedPixels, 0) << fill.frame;
}

// A cut between two panned shots: no frame borrows across it, so each
// frame's fill is the one a borrower given only its own shot makes.
TEST(MotionFill, NothingIsBorrowedAcrossACut) {
    const std::vector<uint8_t> mask = logoMask(kLogo, false);
    const Clip first = filmClip(makeTexture(360, 240, 3), 12, [](int t) { return translationMap(20 + 4 * t, 20); }, mask);
    const Clip second =
        filmClip(makeTexture(360, 240, 4), 12, [](int t) { return translationMap(200 - 4 * t, 30 + 2 * t); }, mask);
    std::vector<Picture> both = first.burnt;
    both.insert(both.end(), second.burnt.begin(), second.burnt.end());

    const MotionFillSettings settings = testSettings();
    const std::vector<BorrowedFill> together = borrowOverClip(settings, both, kLogo, mask);
    const std::vector<BorrowedFill> before = borrowOverClip(settings, first.burnt, kLogo, mask);
    const std::vector<BorrowedFill> after = borrowOverClip(settings, second.burnt, kLogo, mask, 12);
    for (std::size_t t = 0; t < together.size(); ++t) {
        SCOPED_TRACE(t);
        const BorrowedFill& alone = t < 12 ? before[t] : after[t - 12];
        EXPECT_EQ(together[t].weights, alone.weights);
        EXPECT_GT(alone.borrowedPixels, 0);
        for (std::size_t i = 0; i < alone.weights.size(); ++i) {
            if (alone.weights[i] == 0) continue;
            for (int c = 0; c < 3; ++c) ASSERT_EQ(together[t].colours[4 * i + c], alone.colours[4 * i + c]) << i;
        }
    }
}

// A still camera and a textured subject crossing the logo: the background
// holds the motion still, the subject's own motion is not taken for the
// camera's, and nothing of the subject is pasted where it is not.
TEST(MotionFill, SubjectCrossingAStillSceneIsNotTakenForCameraMotion) {
    const testing::Texture background = makeTexture(360, 240, 5);
    const testing::Texture subject = makeTexture(40, 40, 6);
    const std::vector<uint8_t> mask = logoMask(kLogo, false);
    const Clip clip = filmClip(background, 20, [](int) { return translationMap(25, 25); }, mask, kLogo,
                               [&](int t, Picture& frame) { pasteSubject(frame, subject, 40 + 5 * t, 60, 32, 32); });
    for (const BorrowedFill& fill : borrowOverClip(testSettings(), clip.burnt, kLogo, mask))
        EXPECT_EQ(fill.borrowedPixels, 0) << fill.frame;
}

// The camera pans and a subject moves its own way through the
// surroundings: the fit follows the background, whose hidden part is
// borrowed right.
TEST(MotionFill, SubjectInTheSurroundingsDoesNotPullTheCamerasMotion) {
    const testing::Texture background = makeTexture(360, 240, 8);
    const testing::Texture subject = makeTexture(40, 40, 9);
    const std::vector<uint8_t> mask = logoMask(kLogo, false);
    // The subject is below the logo, off the rows the hidden pixels are
    // borrowed from, and moves against the pan.
    const Clip clip = filmClip(background, 25, [](int t) { return translationMap(20 + 4 * t, 20); }, mask, kLogo,
                               [&](int t, Picture& frame) { pasteSubject(frame, subject, 40 + 2 * t, 94, 24, 16); });
    expectMostlyBorrowed(borrowOverClip(testSettings(), clip.burnt, kLogo, mask), clip, mask, 8, 0.9, 0.5);
}

// The camera zooms in on the frame's middle; the logo sits in a corner,
// where the zoom moves the picture outwards under it.
TEST(MotionFill, ZoomIsFollowed) {
    const testing::Texture texture = makeTexture(360, 240, 12);
    const extract::PixelRect logo{16, 14, 28, 18};
    const std::vector<uint8_t> mask = logoMask(logo, true);
    const auto camera = [](int t) {
        const double scale = std::pow(0.97, t);  // texture pixels per frame pixel
        return AffineMap{scale, 0, 180 - 96 * scale, 0, scale, 120 - 72 * scale};
    };
    const Clip clip = filmClip(texture, 21, camera, mask, logo);
    MotionFillSettings settings = testSettings();
    settings.reach = 10;
    expectMostlyBorrowed(borrowOverClip(settings, clip.burnt, logo, mask), clip, mask, 6, 0.8, 3.0);
}

// A slow pan (1 pixel a frame) shows the middle of a 48-pixel logo only
// some 26 frames away: the default reach leaves it to the filter, a longer
// one borrows all of it.
TEST(MotionFill, LongReachShowsTheMiddleOfASlowPan) {
    const testing::Texture texture = makeTexture(360, 240, 5);
    const std::vector<uint8_t> mask = logoMask(kLogo, false);
    const Clip clip = filmClip(texture, 65, [](int t) { return translationMap(20 + t, 40); }, mask);
    MotionFillSettings settings = testSettings();
    settings.margin = 32;
    for (const int reach : {kSteadyDistance, 40}) {
        SCOPED_TRACE(reach);
        settings.reach = reach;
        const std::vector<BorrowedFill> fills = borrowOverClip(settings, clip.burnt, kLogo, mask);
        const FillError middle = fillError(fills[32], clip.clean[32], mask);
        if (reach == kSteadyDistance) {
            EXPECT_LT(middle.borrowed, middle.masked);
        } else {
            EXPECT_EQ(middle.borrowed, middle.masked);
            EXPECT_LE(middle.meanError, 0.05);
        }
    }
}

// A borrower that takes its links from another of a longer reach, as the
// tuning compares reaches, borrows exactly what it would measuring them
// itself, a cut included, also when it reads that one's pictures.
TEST(MotionFill, LinksTakenFromAnotherBorrowerGiveTheSameFill) {
    const testing::Texture texture = makeTexture(360, 240, 9);
    const std::vector<uint8_t> mask = logoMask(kLogo, true);
    const Clip clip = filmClip(texture, 24, [](int t) { return translationMap(20 + 3.5 * t + (t >= 12 ? 90 : 0), 30 + t); },
                               mask);
    MotionFillSettings shortReach = testSettings();
    shortReach.reach = 4;
    const std::vector<BorrowedFill> alone = borrowOverClip(shortReach, clip.burnt, kLogo, mask);
    // Linked with pictures of its own, and reading the measuring one's.
    for (const bool sharesFrames : {false, true}) {
        SCOPED_TRACE(sharesFrames);
        MotionFill measuring(testSettings(), kWidth, kHeight, kLogo, mask.data(), kLogo.width);
        MotionFill linked(shortReach, kWidth, kHeight, kLogo, mask.data(), kLogo.width);
        if (sharesFrames) linked.shareFramesOf(measuring);
        std::vector<BorrowedFill> fills;
        const int last = static_cast<int>(clip.burnt.size()) - 1;
        for (int n = 0; n <= last; ++n) {
            measuring.addFrame(clip.burnt[static_cast<std::size_t>(n)].view(n));
            linked.addFrameLinkedAs(clip.burnt[static_cast<std::size_t>(n)].view(n), measuring);
            if (n >= shortReach.reach) fills.push_back(linked.borrow(n - shortReach.reach));
        }
        for (int t = last - shortReach.reach + 1; t <= last; ++t) fills.push_back(linked.borrow(t));
        ASSERT_EQ(fills.size(), alone.size());
        int borrowed = 0;
        for (std::size_t t = 0; t < fills.size(); ++t) {
            SCOPED_TRACE(t);
            EXPECT_EQ(fills[t].weights, alone[t].weights);
            EXPECT_EQ(fills[t].colours, alone[t].colours);
            borrowed += fills[t].borrowedPixels;
        }
        EXPECT_GT(borrowed, 0);
    }
}

TEST(MotionFill, SettingsOutOfRangeAreNamed) {
    EXPECT_EQ(motionFillSettingsError(MotionFillSettings{}), "");
    const struct {
        void (*spoil)(MotionFillSettings&);
        const char* message;
    } cases[] = {
        {[](MotionFillSettings& s) { s.reach = 0; }, "the reach must be 1 to 96 frames"},
        {[](MotionFillSettings& s) { s.reach = 97; }, "the reach must be 1 to 96 frames"},
        {[](MotionFillSettings& s) { s.margin = 600; }, "the margin must be 8 to 512 pixels"},
        {[](MotionFillSettings& s) { s.maskGrowth = 0; }, "the mask growth must be 1 to 16 pixels"},
        {[](MotionFillSettings& s) { s.sources = 9; }, "the sources must be 1 to 8 frames"},
        {[](MotionFillSettings& s) { s.acceptedResidual = 0; }, "the accepted residual must be above 0 and at most 64"},
        {[](MotionFillSettings& s) { s.residualGrowth = -0.1; }, "the residual growth must be 0 to 1 level a frame"},
        {[](MotionFillSettings& s) { s.feather = -1; }, "the feather must be 0 to 16 pixels"},
        {[](MotionFillSettings& s) { s.rampFrames = 31; }, "the ramp must be 1 to 30 frames"},
    };
    for (const auto& c : cases) {
        MotionFillSettings settings;
        c.spoil(settings);
        EXPECT_EQ(motionFillSettingsError(settings), c.message);
    }
}

TEST(MotionFill, BandStaysInsideTheFrame) {
    EXPECT_EQ(bandAround(extract::PixelRect{10, 100, 50, 20}, 200, 130, 24), (extract::PixelRect{0, 76, 84, 54}));
}

}  // namespace
}  // namespace vanisk::motion_fill
