// The search on its own: which logos it reports, and per sampled frame which
// of them shows, on clips made of the cases real programmes bring: a long
// static shot, an ad break, a logo coming in late, a second logo.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "extract/logo_search.h"
#include "extract/support/clip_frames.h"

namespace vanisk::extract::test {
namespace {

// A clip made of stretches of other clips: frames [0, lengths[0]) from the
// first, then the next length's from the second, and so on; each stretch
// starts at its clip's frame 0.
FramePass joined(const std::vector<ClipSpec>& clips, const std::vector<int>& lengths) {
    return [clips, lengths](const std::function<void(const FrameView&)>& take) {
        std::vector<uint8_t> bgra;
        int64_t number = 0;
        for (size_t part = 0; part < clips.size(); ++part) {
            const ClipSpec& clip = clips[part];
            for (int index = 0; index < lengths[part]; ++index, ++number) {
                renderFrame(clip, index, bgra);
                take(FrameView{bgra.data(), clip.width, clip.height, static_cast<ptrdiff_t>(clip.width) * 4, number, 0, 0});
            }
        }
        return true;
    };
}

SearchOutcome search(int width, int height, const FramePass& pass) {
    LogoSearch running = beginLogoSearch(width, height);
    pass([&](const FrameView& frame) { addSearchFrame(running, frame); });
    return finishLogoSearch(running);
}

SearchOutcome search(const ClipSpec& clip) { return search(clip.width, clip.height, renderedFrames(clip)); }

ClipSpec clipWith(std::vector<LogoPlacement> logos, uint32_t seed) {
    ClipSpec clip;
    clip.seed = seed;
    clip.logos = std::move(logos);
    return clip;
}

// Frames [from, to) of `presence` that disagree with `expected`.
int disagreeing(const std::vector<uint8_t>& presence, int from, int to, uint8_t expected) {
    int wrong = 0;
    for (int f = from; f < to; ++f) wrong += presence[static_cast<size_t>(f)] != expected ? 1 : 0;
    return wrong;
}

bool boxHolds(const PixelRect& box, const LogoPlacement& logo) {
    return rectContains(box, PixelRect{logo.x + 2, logo.y + 2, logo.logo.width - 4, logo.logo.height - 4}) &&
           rectContains(PixelRect{logo.x - 8, logo.y - 8, logo.logo.width + 16, logo.logo.height + 16}, box);
}

TEST(LogoSearch, ReportsTheLogoWithItsPresencePerSampledFrame) {
    const ClipSpec clip = clipWith({placedLogo(LogoKind::TranslucentWhiteText, 540, 24, 100, 240)}, 31);
    const SearchOutcome outcome = search(clip);
    ASSERT_EQ(outcome.failure, SearchFailure::None) << outcome.reason;
    ASSERT_EQ(outcome.logos.size(), 1u);
    const FoundLogo& logo = outcome.logos.front();
    EXPECT_EQ(logo.box, outcome.box);
    EXPECT_EQ(logo.edges.size(), outcome.edges.size());
    EXPECT_TRUE(boxHolds(logo.box, clip.logos.front()));
    ASSERT_EQ(logo.presence.size(), 240u);
    ASSERT_EQ(outcome.frameNumbers.size(), 240u);
    for (size_t f = 0; f < outcome.frameNumbers.size(); ++f) EXPECT_EQ(outcome.frameNumbers[f], static_cast<int64_t>(f));
    EXPECT_EQ(disagreeing(logo.presence, 0, 100, 0), 0);
    // A frame over a passage where the translucent text hardly shows may be missed.
    EXPECT_LE(disagreeing(logo.presence, 100, 240, 1), 7);
}

TEST(LogoSearch, RefusalsReportNoLogoButTheFramesSeen) {
    ClipSpec clip;
    clip.seed = 21;
    const SearchOutcome outcome = search(clip);
    EXPECT_EQ(outcome.failure, SearchFailure::NoStaticLogo);
    EXPECT_EQ(outcome.reason, "no static logo found in 240 frames");
    EXPECT_TRUE(outcome.logos.empty());
    EXPECT_EQ(outcome.frameNumbers.size(), 240u);
}

// Where each logo shows: frames [from, to) of the clip.
struct Showing {
    LogoPlacement logo;
    std::vector<std::pair<int, int>> stretches;
};

struct PresenceCase {
    const char* name;
    std::vector<Showing> logos;
};

void PrintTo(const PresenceCase& presence, std::ostream* out) { *out << presence.name; }

std::vector<PresenceCase> presenceCases() {
    const LogoPlacement text = placedLogo(LogoKind::TranslucentWhiteText, 540, 24);
    const LogoPlacement emblem = placedLogo(LogoKind::OpaqueEmblem, 30, 20);
    const LogoPlacement box = placedLogo(LogoKind::BoxUnderText, 510, 290);
    return {
        {"ad_break", {{text, {{0, 80}, {160, 240}}}}},
        {"late_logo", {{emblem, {{140, 240}}}}},
        {"two_logos", {{emblem, {{0, 240}}}, {box, {{0, 240}}}}},
        {"second_logo_for_a_while", {{emblem, {{0, 240}}}, {text, {{60, 180}}}}},
    };
}

class LogoPresence : public testing::TestWithParam<PresenceCase> {};

TEST_P(LogoPresence, EachLogoIsFoundWithTheFramesThatShowIt) {
    ClipSpec clip;
    clip.seed = 41;
    for (const Showing& showing : GetParam().logos) {
        for (const auto& [from, to] : showing.stretches) {
            LogoPlacement placement = showing.logo;
            placement.fromFrame = from;
            placement.toFrame = to;
            clip.logos.push_back(placement);
        }
    }
    const SearchOutcome outcome = search(clip);
    ASSERT_EQ(outcome.failure, SearchFailure::None) << outcome.reason;
    ASSERT_EQ(outcome.logos.size(), GetParam().logos.size());
    for (size_t i = 1; i < outcome.logos.size(); ++i)
        EXPECT_GE(outcome.logos[i - 1].strength, outcome.logos[i].strength);
    for (size_t i = 0; i < GetParam().logos.size(); ++i) {
        const Showing& expected = GetParam().logos[i];
        const FoundLogo* match = nullptr;
        for (const FoundLogo& found : outcome.logos)
            if (boxHolds(found.box, expected.logo)) match = &found;
        ASSERT_NE(match, nullptr) << "logo " << i << " not found where it is";
        const FoundLogo& found = *match;
        std::vector<uint8_t> truth(240, 0);
        for (const auto& [from, to] : expected.stretches) std::fill(truth.begin() + from, truth.begin() + to, 1);
        int wrong = 0;
        for (size_t f = 0; f < truth.size(); ++f) wrong += found.presence[f] != truth[f] ? 1 : 0;
        EXPECT_LE(wrong, 8) << "logo " << i;
    }
}

std::string presenceName(const testing::TestParamInfo<PresenceCase>& presence) { return presence.param.name; }

INSTANTIATE_TEST_SUITE_P(Clips, LogoPresence, testing::ValuesIn(presenceCases()), presenceName);

// A long static shot (100 frames) with `still` burnt in, then 140 frames of
// short moving scenes with `moving`.
SearchOutcome stillShotThenMoving(std::vector<LogoPlacement> still, std::vector<LogoPlacement> moving) {
    ClipSpec shot;
    shot.seed = 43;
    shot.still = true;
    shot.logos = std::move(still);
    ClipSpec scenes;
    scenes.seed = 44;
    scenes.logos = std::move(moving);
    return search(640, 360, joined({shot, scenes}, {100, 140}));
}

TEST(LogoSearch, WhatHoldsStillInOneLongShotIsNoLogo) {
    // A long static shot (a third of the frames) shows a pattern of its own
    // in the corner band; short moving scenes follow. Only the translucent
    // text that shows in all of them is a logo, and its box does not reach
    // over the still pattern beside it.
    const LogoPlacement text = placedLogo(LogoKind::TranslucentWhiteText, 540, 24);
    const SearchOutcome outcome = stillShotThenMoving({placedLogo(LogoKind::OpaqueEmblem, 470, 20), text}, {text});
    ASSERT_EQ(outcome.failure, SearchFailure::None) << outcome.reason;
    ASSERT_EQ(outcome.logos.size(), 1u);
    EXPECT_TRUE(boxHolds(outcome.box, text)) << outcome.box.x << "," << outcome.box.y << " " << outcome.box.width << "x"
                                              << outcome.box.height;
}

// Every pixel and channel at a random level, a new pattern from each seed: a
// picture as busy as a cellular automaton through a codec.
LogoLayer speckles(int width, int height, uint32_t seed) {
    LogoLayer layer;
    layer.width = width;
    layer.height = height;
    layer.alpha.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 1.0f);
    layer.colour.resize(layer.alpha.size() * 3);
    uint32_t x = seed * 2654435761u + 1;
    for (float& level : layer.colour) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        level = static_cast<float>(x % 256);
    }
    return layer;
}

TEST(LogoSearch, APictureAsBusyBesideTheLogoAsOnItDoesNotTakeItsFramesAway) {
    // For its first 48 frames the corner is a busy pattern of speckles, new
    // every other frame: it shows edges of every sign on the translucent text and
    // beside it, so those frames cannot tell whether the logo is there. The
    // frames after them show it, and nothing says it was ever absent.
    const LogoPlacement text = placedLogo(LogoKind::TranslucentWhiteText, 30, 24);
    ClipSpec clip = clipWith({}, 46);
    for (int64_t from = 0; from < 48; from += 2) {
        LogoPlacement busy;
        busy.logo = speckles(200, 110, static_cast<uint32_t>(from) + 1);
        busy.fromFrame = from;
        busy.toFrame = from + 2;
        clip.logos.push_back(busy);
    }
    clip.logos.push_back(text);
    const SearchOutcome outcome = search(clip);
    ASSERT_EQ(outcome.failure, SearchFailure::None) << outcome.reason;
    ASSERT_EQ(outcome.logos.size(), 1u);
    EXPECT_TRUE(boxHolds(outcome.box, text));
    EXPECT_LE(disagreeing(outcome.logos.front().presence, 0, 240, 1), 8);
}

// Vertical stripes, white at `alpha`: a pattern of the picture that holds
// its place whenever it shows (a scrolling texture whose average is not flat).
LogoLayer stripes(int width, int height, float alpha) {
    LogoLayer layer;
    layer.width = width;
    layer.height = height;
    layer.alpha.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0.0f);
    layer.colour.assign(layer.alpha.size() * 3, 255.0f);
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column)
            if ((column / 4) % 2 == 0) layer.alpha[static_cast<size_t>(row) * static_cast<size_t>(width) + column] = alpha;
    return layer;
}

TEST(LogoSearch, AFadingLogoBesideAPatternThatShowsNowAndThenIsFoundAlone) {
    // Tall stripes just above the fading text show in one scene of three:
    // at the least evidence of a logo they join the text into something
    // taller than any logo, and their cells show in few of its frames.
    const LogoPlacement text = placedLogo(LogoKind::FadingText, 26, 306);
    ClipSpec clip = clipWith({text}, 45);
    for (int64_t from = 0; from < clip.frames; from += 3 * clip.sceneLength) {
        LogoPlacement pattern;
        pattern.logo = stripes(64, 150, 0.7f);
        pattern.x = 30;
        pattern.y = 150;
        pattern.fromFrame = from;
        pattern.toFrame = from + clip.sceneLength;
        clip.logos.push_back(pattern);
    }
    const SearchOutcome outcome = search(clip);
    ASSERT_EQ(outcome.failure, SearchFailure::None) << outcome.reason;
    ASSERT_EQ(outcome.logos.size(), 1u);
    EXPECT_TRUE(boxHolds(outcome.box, text)) << outcome.box.x << "," << outcome.box.y << " " << outcome.box.width << "x"
                                              << outcome.box.height;
}

// The pixels of the placed logos that show (opacity over 0.02), as one box.
PixelRect inkBox(const std::vector<LogoPlacement>& logos) {
    int left = INT32_MAX, top = INT32_MAX, right = INT32_MIN, bottom = INT32_MIN;
    for (const LogoPlacement& placed : logos)
        for (int row = 0; row < placed.logo.height; ++row)
            for (int column = 0; column < placed.logo.width; ++column)
                if (placed.logo.alphaAt(column, row) > 0.02f) {
                    left = std::min(left, placed.x + column);
                    right = std::max(right, placed.x + column);
                    top = std::min(top, placed.y + row);
                    bottom = std::max(bottom, placed.y + row);
                }
    return PixelRect{left, top, right - left + 1, bottom - top + 1};
}

// A solid box of one colour and opacity.
LogoLayer solidBox(int width, int height, float alpha, float blue, float green, float red) {
    LogoLayer layer;
    layer.width = width;
    layer.height = height;
    layer.alpha.assign(static_cast<size_t>(width) * static_cast<size_t>(height), alpha);
    for (size_t p = 0; p < layer.alpha.size(); ++p) layer.colour.insert(layer.colour.end(), {blue, green, red});
    return layer;
}

struct LineCase {
    const char* name;
    std::vector<LogoPlacement> parts;  // the parts of one logo on one line
};

void PrintTo(const LineCase& line, std::ostream* out) { *out << line.name; }

std::vector<LineCase> lineCases() {
    auto text = [](int scale, int x) {
        LogoPlacement placed;
        placed.logo = translucentWhiteText("NEWS 24", scale, 0.5);
        placed.x = x;
        placed.y = 24;
        return placed;
    };
    LogoPlacement box;
    box.logo = solidBox(12, 16, 0.8f, 230, 40, 20);
    box.x = 490;
    box.y = 26;
    return {
        {"two_words", {text(3, 500)}},
        {"two_larger_words", {text(4, 460)}},
        {"a_box_beside_two_words", {box, text(3, 510)}},
    };
}

class LogoOnOneLine : public testing::TestWithParam<LineCase> {};

TEST_P(LogoOnOneLine, IsFoundWholeNotWordByWord) {
    // The space between the words is wider than the gap over which edge
    // cells merge: each word is a part of its own, and a rectangle holding
    // one of them would leave the other in the picture.
    const ClipSpec clip = clipWith(GetParam().parts, 47);
    const SearchOutcome outcome = search(clip);
    ASSERT_EQ(outcome.failure, SearchFailure::None) << outcome.reason;
    std::string found;
    for (const FoundLogo& logo : outcome.logos)
        found += " " + std::to_string(logo.box.x) + "," + std::to_string(logo.box.y) + " " +
                 std::to_string(logo.box.width) + "x" + std::to_string(logo.box.height);
    ASSERT_EQ(outcome.logos.size(), 1u) << "found:" << found;
    const PixelRect ink = inkBox(GetParam().parts);
    const PixelRect& box = outcome.box;
    EXPECT_TRUE(rectContains(box, PixelRect{ink.x + 1, ink.y + 1, ink.width - 2, ink.height - 2}) &&
                rectContains(PixelRect{ink.x - 8, ink.y - 8, ink.width + 16, ink.height + 16}, box))
        << box.x << "," << box.y << " " << box.width << "x" << box.height << " for ink at " << ink.x << "," << ink.y
        << " " << ink.width << "x" << ink.height;
    EXPECT_LE(disagreeing(outcome.logos.front().presence, 0, clip.frames, 1), 8);
}

std::string lineName(const testing::TestParamInfo<LineCase>& line) { return line.param.name; }

INSTANTIATE_TEST_SUITE_P(Clips, LogoOnOneLine, testing::ValuesIn(lineCases()), lineName);

TEST(LogoSearch, TheSameLogoAtTwoPlacesInTurnIsSaidToMoveWithBothPlaces) {
    ClipSpec clip;
    clip.seed = 22;
    clip.logos = {placedLogo(LogoKind::OpaqueEmblem, 560, 20, 0, 120), placedLogo(LogoKind::OpaqueEmblem, 560, 290, 120, 240)};
    const SearchOutcome outcome = search(clip);
    EXPECT_EQ(outcome.failure, SearchFailure::LogoChanges);
    EXPECT_NE(outcome.reason.find("moving or replaced"), std::string::npos) << outcome.reason;
    // The places are where the logo really is (its box starts at its rim).
    EXPECT_NE(outcome.reason.find("558,18 in 120"), std::string::npos) << outcome.reason;
    EXPECT_NE(outcome.reason.find("558,288 in 120"), std::string::npos) << outcome.reason;
}

// A bright emblem with a fainter part of the logo a little apart from it,
// further than the gap over which edge cells merge or a box grows.
struct FainterPartCase {
    const char* name;
    LogoLayer part;
    int everyScenes;  // the part shows in all but one of every this many scenes; 0: in all
    bool joined;      // the logo's box takes the part in; else a note names it
};

void PrintTo(const FainterPartCase& fainter, std::ostream* out) { *out << fainter.name; }

std::vector<FainterPartCase> fainterPartCases() {
    return {
        {"a_thin_underline", solidBox(40, 3, 0.2f, 255, 255, 255), 0, true},
        {"a_smaller_word", translucentWhiteText("NEWS", 2, 0.25), 0, true},
        {"a_line_missing_from_one_scene_of_three", solidBox(40, 3, 0.2f, 255, 255, 255), 3, true},
        {"a_line_in_every_other_scene", solidBox(40, 3, 0.2f, 255, 255, 255), 2, false},
    };
}

class FainterPart : public testing::TestWithParam<FainterPartCase> {};

TEST_P(FainterPart, IsJoinedToTheLogoOrNamed) {
    const LogoPlacement emblem = placedLogo(LogoKind::OpaqueEmblem, 540, 20);
    ClipSpec clip = clipWith({emblem}, 47);
    LogoPlacement part;
    part.logo = GetParam().part;
    part.x = 540;
    part.y = 80;  // 20 pixels below the emblem
    burnInScenes(clip, part, GetParam().everyScenes);
    const SearchOutcome outcome = search(clip);
    ASSERT_EQ(outcome.failure, SearchFailure::None) << outcome.reason;
    ASSERT_EQ(outcome.logos.size(), 1u);
    const PixelRect& box = outcome.box;
    const std::string found = std::to_string(box.x) + "," + std::to_string(box.y) + " " + std::to_string(box.width) +
                              "x" + std::to_string(box.height);
    EXPECT_TRUE(outcome.notes.empty()) << outcome.notes.front();
    const std::vector<PixelRect>& leftOut = outcome.logos.front().leftOut;
    if (GetParam().joined) {
        const PixelRect ink = inkBox({emblem, part});
        EXPECT_TRUE(rectContains(box, PixelRect{ink.x + 1, ink.y + 1, ink.width - 2, ink.height - 2}) &&
                    rectContains(PixelRect{ink.x - 8, ink.y - 8, ink.width + 16, ink.height + 16}, box))
            << found;
        EXPECT_TRUE(leftOut.empty());
    } else {
        EXPECT_TRUE(boxHolds(box, emblem)) << found;
        // The line's edges: the rows above and below it, its ends.
        EXPECT_EQ(leftOut, (std::vector<PixelRect>{{538, 78, 44, 8}}));
    }
}

std::string fainterPartName(const testing::TestParamInfo<FainterPartCase>& fainter) { return fainter.param.name; }

INSTANTIATE_TEST_SUITE_P(Clips, FainterPart, testing::ValuesIn(fainterPartCases()), fainterPartName);

TEST(LogoSearch, WhatHoldsStillInOneShotBelowALogoIsNotJoinedToIt) {
    // Stripes below the emblem hold still through a long static shot, a
    // third of the frames; the emblem shows in the moving scenes after it too.
    const LogoPlacement emblem = placedLogo(LogoKind::OpaqueEmblem, 540, 20);
    LogoPlacement pattern;
    pattern.logo = stripes(40, 30, 0.7f);
    pattern.x = 540;
    pattern.y = 80;
    const SearchOutcome outcome = stillShotThenMoving({emblem, pattern}, {emblem});
    ASSERT_EQ(outcome.failure, SearchFailure::None) << outcome.reason;
    ASSERT_EQ(outcome.logos.size(), 1u);
    EXPECT_TRUE(boxHolds(outcome.box, emblem));
    EXPECT_TRUE(outcome.logos.front().leftOut.empty());
    EXPECT_TRUE(outcome.notes.empty()) << outcome.notes.front();
}

}  // namespace
}  // namespace vanisk::extract::test
