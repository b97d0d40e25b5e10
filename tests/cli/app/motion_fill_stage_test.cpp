// The motion fill's look-ahead as every frame source drives it: frames come
// out once each, in order, `reach` behind those pushed, the rest on drain;
// where the camera pans, the logo's pixels are borrowed and nothing else
// changes; a frame the filter passed untouched comes out as it came.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "app/motion_fill_stage.h"

namespace vanisk::test {
namespace {

constexpr int kWidth = 96, kHeight = 64;
constexpr int kLogoX = 40, kLogoY = 26, kLogoW = 10, kLogoH = 8;
constexpr uint32_t kRebuilt = 0x808080u;  // the filter's stand-in for a rebuilt pixel

bool inLogo(int x, int y) { return x >= kLogoX && x < kLogoX + kLogoW && y >= kLogoY && y < kLogoY + kLogoH; }

// Frame `frame` of a smooth scene under a camera moving 2 pixels right a
// frame, with the logo burnt in; `filtered`, the same with the logo's
// pixels rebuilt, in the top-left pixel the frame's number.
struct PannedFrame {
    std::vector<uint32_t> source;
    std::vector<uint32_t> filtered;
};
PannedFrame pannedFrame(int frame) {
    PannedFrame result;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const double u = x + 2.0 * frame;
            const uint32_t level = static_cast<uint32_t>(128 + 60 * std::sin(u * 0.21 + y * 0.05) +
                                                         40 * std::sin(u * 0.07 - y * 0.17));
            const uint32_t scene = level << 16 | (255 - level) << 8 | level;
            result.source.push_back(inLogo(x, y) ? 0xffffffu : scene);
            result.filtered.push_back(inLogo(x, y) ? kRebuilt : scene);
        }
    }
    result.filtered[0] = static_cast<uint32_t>(frame);
    return result;
}

cli::MotionFillStage makeStage(int reach, bool borrows) {
    motion_fill::MotionFillSettings settings;
    settings.reach = reach;
    const cli::MotionFillLogo logo{extract::PixelRect{kLogoX, kLogoY, kLogoW, kLogoH},
                                   std::vector<uint8_t>(kLogoW * kLogoH, 1), cli::FrameWindow{}, {}, borrows};
    return cli::MotionFillStage(settings, {logo}, kWidth, kHeight, static_cast<std::size_t>(kWidth) * kHeight);
}

// Every frame the stage hands on, in the order it hands them on; with
// `passed`, the filter passed that frame untouched (its source goes in as
// the filtered picture too).
std::vector<std::vector<uint32_t>> runStage(int reach, int frames, int passed = -1, bool borrows = true) {
    cli::MotionFillStage stage = makeStage(reach, borrows);
    std::vector<std::vector<uint32_t>> out;
    int early = 0;
    for (int frame = 0; frame < frames; ++frame) {
        const PannedFrame picture = pannedFrame(frame);
        const std::vector<uint32_t>& filtered = frame == passed ? picture.source : picture.filtered;
        const uint32_t* ready = stage.push(picture.source.data(), filtered.data(), filtered.data());
        if (ready == nullptr) {
            ++early;
        } else {
            out.emplace_back(ready, ready + filtered.size());
        }
    }
    EXPECT_EQ(early, std::min(reach, frames));
    while (const uint32_t* held = stage.drain()) out.emplace_back(held, held + static_cast<std::size_t>(kWidth) * kHeight);
    EXPECT_EQ(stage.drain(), nullptr);
    return out;
}

TEST(MotionFillStage, HandsOnEveryFrameOnceInOrder) {
    for (const int frames : {1, 3, 4, 12}) {
        const std::vector<std::vector<uint32_t>> out = runStage(3, frames);
        ASSERT_EQ(out.size(), static_cast<std::size_t>(frames));
        // The frame's number, which the stage never touches (it lies outside the logo).
        for (int frame = 0; frame < frames; ++frame) EXPECT_EQ(out[frame][0], static_cast<uint32_t>(frame)) << frames;
    }
}

TEST(MotionFillStage, APanBorrowsTheLogosPixelsAndChangesNothingElse) {
    const std::vector<std::vector<uint32_t>> out = runStage(4, 12);
    int borrowed = 0;
    for (int frame = 0; frame < 12; ++frame) {
        const std::vector<uint32_t> filtered = pannedFrame(frame).filtered;
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                const std::size_t at = static_cast<std::size_t>(y) * kWidth + x;
                if (!inLogo(x, y)) {
                    ASSERT_EQ(out[frame][at], filtered[at]) << frame << " at " << x << "," << y;
                } else if (out[frame][at] != kRebuilt) {
                    ++borrowed;
                }
            }
        }
    }
    EXPECT_GT(borrowed, 12 * kLogoW * kLogoH / 2);
}

// Outside its frame window the filter hands the frame on as it came; then
// nothing is borrowed into it either.
TEST(MotionFillStage, AFrameTheFilterPassedComesOutAsItCame) {
    const std::vector<std::vector<uint32_t>> out = runStage(4, 12, 6);
    EXPECT_TRUE(out[6] == pannedFrame(6).source);
    EXPECT_FALSE(out[7] == pannedFrame(7).filtered);
}

// An instance the run leaves to the filter alone (--motion-fill-instances
// names others) borrows nothing, pan or not.
TEST(MotionFillStage, ALogoThatDoesNotBorrowKeepsTheFiltersPixels) {
    const std::vector<std::vector<uint32_t>> out = runStage(4, 12, -1, false);
    for (int frame = 0; frame < 12; ++frame) EXPECT_TRUE(out[frame] == pannedFrame(frame).filtered) << frame;
}

}  // namespace
}  // namespace vanisk::test
