/*
 * Checks the affine-map arithmetic and the fit that recovers one map from point matches. Expected
 * results come from maps known beforehand: the fit tests move points by such a map, hand the pairs
 * to fitMotion and compare what returns. The caller owns the scratch space, sized here at two
 * doubles per match. A fitted map is read only after its valid flag has been asserted.
 */
#include "motion_fill/motion_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace vanisk::motion_fill {
namespace {

void expectMapNear(const AffineMap& actual, const AffineMap& expected, double tolerance) {
    EXPECT_NEAR(actual.a, expected.a, tolerance);
    EXPECT_NEAR(actual.b, expected.b, tolerance);
    // The shifts get a hundred times the slack, since a coefficient off by 1e-6 already moves a
    // point at coordinate 100 by 1e-4.
    EXPECT_NEAR(actual.c, expected.c, tolerance * 100);
    EXPECT_NEAR(actual.d, expected.d, tolerance);
    EXPECT_NEAR(actual.e, expected.e, tolerance);
    EXPECT_NEAR(actual.f, expected.f, tolerance * 100);
}

TEST(MotionModel, ComposeAndInvertUndoEachOther) {
    const AffineMap map{1.02, -0.01, 3.5, 0.01, 1.02, -2.25};
    const AffineMap identity = compose(invert(map), map);
    expectMapNear(identity, AffineMap{}, 1e-12);
    const AffineMap twice = compose(map, map);
    EXPECT_NEAR(twice.mapX(10, 20), map.mapX(map.mapX(10, 20), map.mapY(10, 20)), 1e-9);
    EXPECT_NEAR(twice.mapY(10, 20), map.mapY(map.mapX(10, 20), map.mapY(10, 20)), 1e-9);
}

// A map zoomed by s and turned by t radians, about a point away from the
// origin; sin and cos only in the test.
AffineMap zoomedAndTurned(double s, double t) {
    const double c = s * std::cos(t), n = s * std::sin(t);
    // The shifts keep (40, 30) in place: x becomes 40c - 30n + 40 - 40c + 30n = 40, and y stays 30
    // likewise.
    return AffineMap{c, -n, 40 - 40 * c + 30 * n, n, c, 30 - 40 * n - 30 * c};
}

TEST(MotionModel, WithinMotionBoundsTheZoomBothWaysAndTheTurn) {
    struct Case {
        const char* name;
        AffineMap map;
        bool within;
    };
    const Case cases[] = {
        {"a shift alone", translationMap(25, -13), true},
        {"zoom in within", zoomedAndTurned(1.04, 0), true},
        {"zoom out within", zoomedAndTurned(1 / 1.04, 0), true},
        {"zoom in beyond", zoomedAndTurned(1.06, 0), false},
        {"zoom out beyond", zoomedAndTurned(1 / 1.06, 0), false},
        {"turn within", zoomedAndTurned(1, 0.025), true},
        {"turn the other way within", zoomedAndTurned(1.03, -0.025), true},
        {"turn beyond", zoomedAndTurned(1, -0.035), false},
        {"a fit astray over a flat band", AffineMap{1.4133, -0.3434, -8.63, 0.3434, 1.4133, -51.55}, false},
        {"a mirror", AffineMap{-1, 0, 0, 0, 1, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Zooming out is bounded by the reciprocal of the limit: 1/1.04, about 0.962, is above
        // 1/1.05, about 0.952, while 1/1.06, about 0.943, falls below it.
        EXPECT_EQ(withinMotion(c.map, 1.05, 0.03), c.within);
    }
}

// Points on a grid moved by a known map, a third of them moved elsewhere (a
// subject crossing the background): the fit recovers the background's map.
struct FitCase {
    const char* name;
    MotionKind kind;
    AffineMap truth;
};

class MotionFitCases : public ::testing::TestWithParam<FitCase> {};

TEST_P(MotionFitCases, RecoversTheBackgroundDespiteAMovingSubject) {
    const FitCase& c = GetParam();
    std::vector<PointMatch> matches;
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 9; ++x) {
            const double px = 10 + 16 * x, py = 10 + 16 * y;
            PointMatch match{px, py, c.truth.mapX(px, py), c.truth.mapY(px, py)};
            if (x >= 6) {  // the subject's blocks moved 9 pixels its own way
                match.toX += 9;
                match.toY -= 4;
            }
            matches.push_back(match);
        }
    }
    std::vector<double> scratch(2 * matches.size());
    const MotionFit fit = fitMotion(matches, c.kind, scratch);
    ASSERT_TRUE(fit.valid);
    // Six of the nine columns keep the true motion, 6 x 6 = 36 of the 54 matches; a higher count
    // would mean subject blocks were taken in.
    EXPECT_EQ(fit.inliers, 36);
    expectMapNear(fit.map, c.truth, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, MotionFitCases,
    ::testing::Values(FitCase{"translation", MotionKind::translation, translationMap(-3.25, 1.5)},
                      FitCase{"zoom_and_turn", MotionKind::similarity, AffineMap{1.03, -0.02, -2, 0.02, 1.03, 1}},
                      FitCase{"shear", MotionKind::affine, AffineMap{1.01, 0.03, -1, -0.01, 0.98, 2.5}}),
    [](const auto& tested) { return std::string(tested.param.name); });

// Two matches pin down a similarity exactly and leave none to confirm it, so the fit must be
// invalid even though both agree on a shift of (1, 1).
TEST(MotionModel, TooFewMatchesGiveNoFit) {
    std::vector<PointMatch> matches{{0, 0, 1, 1}, {10, 0, 11, 1}};
    std::vector<double> scratch(4);
    EXPECT_FALSE(fitMotion(matches, MotionKind::similarity, scratch).valid);
}

TEST(MotionModel, MatchesInOneLineFallBackToASimplerKind) {
    std::vector<PointMatch> matches;
    for (int x = 0; x < 8; ++x) matches.push_back(PointMatch{10.0 * x, 5, 10.0 * x + 2, 4});
    std::vector<double> scratch(2 * matches.size());
    const MotionFit fit = fitMotion(matches, MotionKind::affine, scratch);
    // With y at 5 throughout, the matches cannot separate the y coefficients from the shifts, so
    // an affine map is undetermined. The result is therefore checked on that line alone: the shift
    // of (2, -1) takes (35, 5) to (37, 4).
    ASSERT_TRUE(fit.valid);
    EXPECT_NEAR(fit.map.mapX(35, 5), 37, 1e-9);
    EXPECT_NEAR(fit.map.mapY(35, 5), 4, 1e-9);
}

}  // namespace
}  // namespace vanisk::motion_fill
