#include "motion_fill/motion_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace vanisk::motion_fill {
namespace {

void expectMapNear(const AffineMap& actual, const AffineMap& expected, double tolerance) {
    EXPECT_NEAR(actual.a, expected.a, tolerance);
    EXPECT_NEAR(actual.b, expected.b, tolerance);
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
    EXPECT_EQ(fit.inliers, 36);
    expectMapNear(fit.map, c.truth, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, MotionFitCases,
    ::testing::Values(FitCase{"translation", MotionKind::translation, translationMap(-3.25, 1.5)},
                      FitCase{"zoom_and_turn", MotionKind::similarity, AffineMap{1.03, -0.02, -2, 0.02, 1.03, 1}},
                      FitCase{"shear", MotionKind::affine, AffineMap{1.01, 0.03, -1, -0.01, 0.98, 2.5}}),
    [](const auto& tested) { return std::string(tested.param.name); });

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
    ASSERT_TRUE(fit.valid);
    EXPECT_NEAR(fit.map.mapX(35, 5), 37, 1e-9);
    EXPECT_NEAR(fit.map.mapY(35, 5), 4, 1e-9);
}

}  // namespace
}  // namespace vanisk::motion_fill
