// The motion fill's look-ahead as every frame source drives it: frames come
// out once each, in order, `reach` behind those pushed, the rest on drain;
// where the camera pans, the logo's pixels are borrowed and nothing else
// changes; a frame the filter passed untouched comes out as it came; frames
// waiting in a temporary file come out as from memory. The look-ahead that
// reads the bands ahead on their own gives the same bytes, and refuses a
// second reader whose frames do not pair with the run's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "app/cli_error.h"
#include "app/motion_fill_look_ahead.h"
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

motion_fill::MotionFillSettings settingsWithReach(int reach) {
    motion_fill::MotionFillSettings settings;
    settings.reach = reach;
    return settings;
}

cli::MotionFillLogo stageLogo(bool borrows = true) {
    return cli::MotionFillLogo{extract::PixelRect{kLogoX, kLogoY, kLogoW, kLogoH},
                               std::vector<uint8_t>(kLogoW * kLogoH, 1), cli::FrameWindow{}, {}, borrows};
}

// Every frame the stage hands on, in the order it hands them on; with
// `passed`, the filter passed that frame untouched (its source goes in as
// the filtered picture too).
std::vector<std::vector<uint32_t>> runStage(const motion_fill::MotionFillSettings& settings,
                                            const std::vector<cli::MotionFillLogo>& logos, int frames, int passed = -1,
                                            cli::WaitingFrames waiting = cli::WaitingFrames::InMemory) {
    const int reach = settings.reach;
    cli::MotionFillStage stage(settings, logos, kWidth, kHeight, static_cast<std::size_t>(kWidth) * kHeight, nullptr,
                               waiting);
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

std::vector<std::vector<uint32_t>> runStage(int reach, int frames, int passed = -1, bool borrows = true) {
    return runStage(settingsWithReach(reach), {stageLogo(borrows)}, frames, passed);
}

// The same frames through the look-ahead that reads ahead on its own, from a
// reader that hands over `readable` frames' pictures (the whole source
// picture, or the bands cut out of it).
std::vector<std::vector<uint32_t>> runLookAhead(const motion_fill::MotionFillSettings& settings,
                                                const std::vector<cli::MotionFillLogo>& logos, int frames, int passed,
                                                cli::AheadPicture ahead, int readable) {
    cli::MotionFillLookAhead lookAhead(settings, logos, kWidth, kHeight, ahead, "in.mkv");
    int read = 0;
    lookAhead.readAheadWith([&](uint32_t* picture) {
        if (read == readable) return false;
        const std::vector<uint32_t> source = pannedFrame(read++).source;
        if (ahead == cli::AheadPicture::Whole) {
            std::copy(source.begin(), source.end(), picture);
            return true;
        }
        for (const extract::PixelRect& band : lookAhead.bands()) {
            for (int y = 0; y < band.height; ++y, picture += lookAhead.bandsWidth())
                std::copy_n(source.begin() + (band.y + y) * kWidth + band.x, band.width, picture);
        }
        return true;
    });
    std::vector<std::vector<uint32_t>> out;
    for (int frame = 0; frame < frames; ++frame) {
        const PannedFrame picture = pannedFrame(frame);
        std::vector<uint32_t> filtered = frame == passed ? picture.source : picture.filtered;
        const std::vector<uint32_t> before = filtered;
        // Unchanged when it says so (a blend may also leave the bytes as they were).
        const bool changed = lookAhead.complete(picture.source.data(), before.data(), filtered.data());
        EXPECT_TRUE(changed || filtered == before) << frame;
        out.push_back(filtered);
    }
    lookAhead.finish(frames);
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

// Two logos far enough apart that their bands are two parts of the stack,
// of two widths; the one the scene's frames rebuild second, below the other.
std::vector<cli::MotionFillLogo> twoLogos(bool secondBorrows = true) {
    cli::MotionFillLogo corner = stageLogo();
    corner.rect = extract::PixelRect{6, 4, 8, 6};
    corner.mask.assign(8 * 6, 1);
    return {corner, stageLogo(secondBorrows)};
}

TEST(MotionFillLookAhead, GivesTheStagesBytesWhateverTheReach) {
    motion_fill::MotionFillSettings narrow = settingsWithReach(24);
    narrow.margin = 8;
    const struct {
        motion_fill::MotionFillSettings settings;
        std::vector<cli::MotionFillLogo> logos;
        int frames, passed;
    } cases[] = {
        {settingsWithReach(3), {stageLogo()}, 12, 6},
        {settingsWithReach(48), {stageLogo()}, 60, 20},
        {settingsWithReach(9), {stageLogo()}, 4, -1},  // shorter than the reach
        {narrow, twoLogos(), 30, -1},
        {narrow, {stageLogo(false)}, 5, -1},  // no logo borrows: nothing is read
    };
    for (const auto& c : cases) {
        const std::vector<std::vector<uint32_t>> stage = runStage(c.settings, c.logos, c.frames, c.passed);
        // The frames waiting in a temporary file instead of memory.
        EXPECT_TRUE(runStage(c.settings, c.logos, c.frames, c.passed, cli::WaitingFrames::InTemporaryFile) == stage);
        for (const cli::AheadPicture ahead : {cli::AheadPicture::Whole, cli::AheadPicture::Bands}) {
            const std::vector<std::vector<uint32_t>> out =
                runLookAhead(c.settings, c.logos, c.frames, c.passed, ahead, c.frames);
            EXPECT_TRUE(out == stage) << c.settings.reach << " " << c.frames;
        }
        if (c.logos.size() == 2) {
            EXPECT_FALSE(stage == runStage(c.settings, twoLogos(false), c.frames, c.passed));
        }
    }
}

// Both decoders of a video file must give the same frames: a second reader
// that ends early stops the run at the first frame it cannot pair, one that
// gives more at the run's end.
TEST(MotionFillLookAhead, RefusesAReaderWhoseFramesDoNotPair) {
    const struct {
        int readable;
        const char* message;
    } cases[] = {
        {9, "in.mkv: the look-ahead of --motion-fill read 9 frames, the run more; both decoders must give the same frames"},
        {13, "in.mkv: the look-ahead of --motion-fill read 13 frames, the run 12; both decoders must give the same frames"},
        {20, "in.mkv: the look-ahead of --motion-fill read more than 15 frames, the run 12; both decoders must give the "
             "same frames"},
        {0, "in.mkv: the look-ahead of --motion-fill read 0 frames, the run more; both decoders must give the same frames"},
    };
    for (const auto& c : cases) {
        try {
            runLookAhead(settingsWithReach(3), {stageLogo()}, 12, -1, cli::AheadPicture::Bands, c.readable);
            ADD_FAILURE() << c.readable;
        } catch (const cli::CliError& error) {
            EXPECT_STREQ(error.what(), c.message);
        }
    }
}

}  // namespace
}  // namespace vanisk::test
