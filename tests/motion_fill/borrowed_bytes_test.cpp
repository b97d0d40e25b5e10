// The borrowed bytes themselves, pinned: the alignment's arithmetic is
// rearranged for speed now and then (samples gathered once per frame, the
// unmoved residual counted in whole levels), and every such change must
// leave each weight and colour as it was, at a short reach and at a long
// one with its far frames and growing limit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "moving_scene.h"

namespace vanisk::motion_fill {
namespace {

constexpr int kWidth = 192, kHeight = 144;
const extract::PixelRect kLogo{72, 56, 48, 32};

// FNV-1a over the fills' frames, weights and colours.
uint64_t fingerprint(const std::vector<BorrowedFill>& fills) {
    uint64_t hash = 1469598103934665603ull;
    const auto add = [&](uint8_t byte) { hash = (hash ^ byte) * 1099511628211ull; };
    for (const BorrowedFill& fill : fills) {
        add(static_cast<uint8_t>(fill.frame));
        for (uint8_t weight : fill.weights) add(weight);
        for (std::size_t i = 0; i < fill.weights.size(); ++i)
            for (int c = 0; c < 3; ++c) add(fill.weights[i] != 0 ? fill.colours[4 * i + c] : 0);
    }
    return hash;
}

struct BytesCase {
    const char* name;
    int reach;
    MotionKind kind;
    uint64_t expected;
};

class BorrowedBytes : public ::testing::TestWithParam<BytesCase> {};

// A slow pan that turns and zooms a little, sub-pixel throughout, over an
// elliptic logo: alignment, refusal, the far frames and the blend all show
// in the bytes.
TEST_P(BorrowedBytes, StayAsTheyWere) {
    const BytesCase& c = GetParam();
    const testing::Texture texture = testing::makeTexture(360, 240, 21);
    const std::vector<uint8_t> mask = testing::logoMask(kLogo, true);
    std::vector<testing::Picture> frames;
    for (int t = 0; t < 70; ++t) {
        const double scale = std::pow(0.998, t), turn = 0.0005 * t;
        const AffineMap camera{scale * std::cos(turn), -scale * std::sin(turn), 40 + 0.8 * t,
                               scale * std::sin(turn), scale * std::cos(turn), 30 + 0.3 * t};
        frames.push_back(testing::burnLogo(testing::renderFrame(texture, kWidth, kHeight, camera), kLogo, mask));
    }
    MotionFillSettings settings;
    settings.margin = 32;
    settings.reach = c.reach;
    settings.kind = c.kind;
    const std::vector<BorrowedFill> fills = testing::borrowOverClip(settings, frames, kLogo, mask);
    int borrowed = 0;
    for (const BorrowedFill& fill : fills) borrowed += fill.borrowedPixels;
    EXPECT_GT(borrowed, 0);
    EXPECT_EQ(fingerprint(fills), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Reaches, BorrowedBytes,
                         ::testing::Values(BytesCase{"reach_8_similarity", 8, MotionKind::similarity, 2209898401565446362ull},
                                           BytesCase{"reach_24_similarity", 24, MotionKind::similarity, 16789451648578301480ull},
                                           BytesCase{"reach_40_similarity", 40, MotionKind::similarity, 17485916601365133649ull},
                                           BytesCase{"reach_40_affine", 40, MotionKind::affine, 10767543700702474001ull},
                                           BytesCase{"reach_12_translation", 12, MotionKind::translation, 11513122703818646548ull}),
                         [](const auto& tested) { return std::string(tested.param.name); });

}  // namespace
}  // namespace vanisk::motion_fill
