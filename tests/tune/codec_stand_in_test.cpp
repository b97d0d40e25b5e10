#include "tune/codec_stand_in.h"

#include <gtest/gtest.h>

#include <vector>

#include "tune/tune_samples.h"

namespace vanisk::tune {
namespace {

constexpr uint32_t kClean = 0x646464;  // 100, 100, 100

CropRun flatCrop(int width, int height) {
    CropRun crop;
    crop.width = width;
    crop.height = height;
    crop.frameCount = 1;
    crop.pixels.assign(crop.framePixels(), kClean);
    return crop;
}

uint32_t rgb(int r, int g, int b) { return static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8 | b; }

struct StandInCase {
    const char* name;
    int width;
    int height;
    int column;  // of the crop's top-left pixel in the frame
    int row;
    double step;
    std::vector<std::pair<int, uint32_t>> pasted;    // pixel index, value; the rest stays clean
    std::vector<std::pair<int, uint32_t>> expected;  // pixel index, value; the rest clean
};

const StandInCase kCases[] = {
    // A grey change has no colour to spread and no step to lose.
    {"grey change kept", 4, 2, 0, 0, 0, {{1, rgb(120, 120, 120)}}, {{1, rgb(120, 120, 120)}}},
    // Red over a whole 2x2 block of the grid: kept.
    {"colour on the grid kept", 4, 2, 0, 0, 0,
     {{0, rgb(140, 100, 100)}, {1, rgb(140, 100, 100)}, {4, rgb(140, 100, 100)}, {5, rgb(140, 100, 100)}},
     {{0, rgb(140, 100, 100)}, {1, rgb(140, 100, 100)}, {4, rgb(140, 100, 100)}, {5, rgb(140, 100, 100)}}},
    // The crop starts at an odd column: its first column shares its blocks
    // with a frame column outside it, where nothing was pasted. The luma of
    // +40 red (11.96) stays, its colour differences halve.
    {"colour off the grid halved", 4, 2, 1, 0, 0, {{0, rgb(140, 100, 100)}, {4, rgb(140, 100, 100)}},
     {{0, rgb(126, 106, 106)}, {4, rgb(126, 106, 106)}}},
    // +10 over an aligned 4x4 block: its one coefficient, 40, in steps of 16
    // with the encoder's rounding towards zero: 32, so +8 at every pixel.
    {"flat block quantised", 4, 4, 0, 0, 16,
     {{0, rgb(110, 110, 110)}, {1, rgb(110, 110, 110)}, {2, rgb(110, 110, 110)}, {3, rgb(110, 110, 110)},
      {4, rgb(110, 110, 110)}, {5, rgb(110, 110, 110)}, {6, rgb(110, 110, 110)}, {7, rgb(110, 110, 110)},
      {8, rgb(110, 110, 110)}, {9, rgb(110, 110, 110)}, {10, rgb(110, 110, 110)}, {11, rgb(110, 110, 110)},
      {12, rgb(110, 110, 110)}, {13, rgb(110, 110, 110)}, {14, rgb(110, 110, 110)}, {15, rgb(110, 110, 110)}},
     {{0, rgb(108, 108, 108)}, {1, rgb(108, 108, 108)}, {2, rgb(108, 108, 108)}, {3, rgb(108, 108, 108)},
      {4, rgb(108, 108, 108)}, {5, rgb(108, 108, 108)}, {6, rgb(108, 108, 108)}, {7, rgb(108, 108, 108)},
      {8, rgb(108, 108, 108)}, {9, rgb(108, 108, 108)}, {10, rgb(108, 108, 108)}, {11, rgb(108, 108, 108)},
      {12, rgb(108, 108, 108)}, {13, rgb(108, 108, 108)}, {14, rgb(108, 108, 108)}, {15, rgb(108, 108, 108)}}},
    // A faint detail below the step's reach is lost: one pixel +4 makes
    // coefficients of ±1, all rounded away.
    {"faint detail lost", 4, 4, 0, 0, 16, {{5, rgb(104, 104, 104)}}, {}},
};

TEST(CodecStandIn, ExactBytes) {
    for (const StandInCase& c : kCases) {
        SCOPED_TRACE(c.name);
        const CropRun clean = flatCrop(c.width, c.height);
        CropRun pasted = clean;
        for (const auto& [index, value] : c.pasted) pasted.pixels[static_cast<std::size_t>(index)] = value;
        degradePastedLikeCodec(clean, c.column, c.row, c.step, pasted);
        std::vector<uint32_t> expected = clean.pixels;
        for (const auto& [index, value] : c.expected) expected[static_cast<std::size_t>(index)] = value;
        for (std::size_t k = 0; k < expected.size(); ++k) {
            EXPECT_EQ(pasted.pixels[k] & 0xffffffu, expected[k]) << "pixel " << k;
        }
    }
}

// A sharp edge over detailed blocks loses detail next to it: the error
// the correction then amplifies, which the pastes must carry.
TEST(CodecStandIn, AnEdgeRings) {
    CropRun clean = flatCrop(8, 4);
    CropRun pasted = clean;
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 3; ++column) pasted.pixels[static_cast<std::size_t>(row * 8 + column)] = rgb(200, 200, 200);
    }
    const CropRun sharp = pasted;
    degradePastedLikeCodec(clean, 0, 0, 30, pasted);  // coefficients 300 and ±100: 100 goes to 90
    int changed = 0;
    for (std::size_t k = 0; k < pasted.pixels.size(); ++k) changed += pasted.pixels[k] != sharp.pixels[k];
    EXPECT_GT(changed, 0);
    // The block right of the edge had nothing pasted: untouched.
    for (int row = 0; row < 4; ++row) {
        for (int column = 4; column < 8; ++column) EXPECT_EQ(pasted.pixels[static_cast<std::size_t>(row * 8 + column)], kClean);
    }
}

}  // namespace
}  // namespace vanisk::tune

namespace vanisk::tune {
namespace {

// One colour per 2x2 block of the frame's grid (a 4:2:0 decoder's repeated
// samples) gives 0; a colour per pixel, about as much variation inside the
// blocks as between them.
TEST(CodecStandIn, ColourBlockRatio) {
    for (const bool perBlock : {true, false}) {
        SCOPED_TRACE(perBlock ? "one colour per block" : "one colour per pixel");
        TuneSamples samples;
        samples.places = {PixelRect{3, 1, 8, 6}};  // odd: the grid's blocks start one pixel in
        CropRun run;
        run.width = 8;
        run.height = 6;
        run.frameCount = 1;
        run.pixels.resize(run.framePixels());
        uint32_t state = 12345;
        auto next = [&] { return (state = state * 1103515245u + 12345u) >> 8; };
        uint32_t blockColour[8][8] = {};
        for (auto& line : blockColour)
            for (uint32_t& colour : line) colour = next() & 0xffffffu;
        for (int y = 0; y < 6; ++y) {
            for (int x = 0; x < 8; ++x) {
                run.pixels[static_cast<std::size_t>(y * 8 + x)] =
                    perBlock ? blockColour[(y + 1) / 2][(x + 3) / 2] : (next() & 0xffffffu);
            }
        }
        samples.placeRuns = {{run}};
        const double ratio = colourBlockRatio(samples);
        if (perBlock) {
            EXPECT_EQ(ratio, 0.0);
        } else {
            EXPECT_GT(ratio, 0.3);
        }
    }
}

}  // namespace
}  // namespace vanisk::tune
