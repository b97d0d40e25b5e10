// The search on its own: what it reports per logo and per sampled frame.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "extract/logo_search.h"
#include "extract/support/clip_frames.h"

namespace vanisk::extract::test {
namespace {

LogoPlacement placed(LogoKind kind, int x, int y, int64_t from = 0, int64_t to = INT64_MAX) {
    LogoPlacement placement;
    placement.logo = makeLogo(kind);
    placement.x = x;
    placement.y = y;
    placement.fromFrame = from;
    placement.toFrame = to;
    return placement;
}

SearchOutcome search(const ClipSpec& clip) {
    LogoSearch running = beginLogoSearch(clip.width, clip.height);
    renderedFrames(clip)([&](const FrameView& frame) { addSearchFrame(running, frame); });
    return finishLogoSearch(running);
}

// Frames [from, to) of `presence` that disagree with `expected`.
int disagreeing(const std::vector<uint8_t>& presence, int from, int to, uint8_t expected) {
    int wrong = 0;
    for (int f = from; f < to; ++f) wrong += presence[static_cast<size_t>(f)] != expected ? 1 : 0;
    return wrong;
}

TEST(LogoSearch, ReportsTheLogoWithItsPresencePerSampledFrame) {
    ClipSpec clip;
    clip.seed = 31;
    clip.logos = {placed(LogoKind::TranslucentWhiteText, 540, 24, 100, 240)};
    const SearchOutcome outcome = search(clip);
    ASSERT_EQ(outcome.failure, SearchFailure::None) << outcome.reason;
    ASSERT_EQ(outcome.logos.size(), 1u);
    const FoundLogo& logo = outcome.logos.front();
    EXPECT_EQ(logo.box, outcome.box);
    EXPECT_EQ(logo.edges.size(), outcome.edges.size());
    ASSERT_EQ(logo.presence.size(), 240u);
    ASSERT_EQ(outcome.frameNumbers.size(), 240u);
    for (size_t f = 0; f < outcome.frameNumbers.size(); ++f) EXPECT_EQ(outcome.frameNumbers[f], static_cast<int64_t>(f));
    // The verdict is per group of frames: near the logo's arrival, and in a
    // group over a passage where the logo hardly shows, it may be off by a
    // group's frames.
    EXPECT_EQ(disagreeing(logo.presence, 0, 64, 0), 0);
    EXPECT_LE(disagreeing(logo.presence, 128, 240, 1), 16);
}

TEST(LogoSearch, RefusalsReportNoLogoButTheFramesSeen) {
    ClipSpec clip;
    clip.seed = 21;
    const SearchOutcome outcome = search(clip);
    EXPECT_EQ(outcome.failure, SearchFailure::NoStaticLogo);
    EXPECT_TRUE(outcome.logos.empty());
    EXPECT_EQ(outcome.frameNumbers.size(), 240u);
}

}  // namespace
}  // namespace vanisk::extract::test
