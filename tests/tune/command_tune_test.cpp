// `vanisk tune` on hand-made sets over generated raw clips.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "app/clip_tuning.h"
#include "app/sampled_clip.h"
#include "app/set_logo_model.h"
#include "generated_clip.h"
#include "plugin/linked_core.h"
#include "support/test_support.h"
#include "support/video_fixtures.h"
#include "tune/rule_proposal.h"

namespace vanisk::tune::test {
namespace {

using vanisk::test::CommandResult;
using vanisk::test::runVanisk;
using vanisk::test::TempFolder;

// One module, built on the first call and then shared by the tests of this process that tune
// through the library directly. The linked entry points put the core under test in the same
// executable, so no plugin file has to be found.
cli::PluginModule& plugin() {
    static cli::PluginModule module(cli::linkedPluginEntryPoints());
    return module;
}

// The clip's frames with the logo, as `run --raw` reads them.
std::string writeRawClip(const TempFolder& folder, const GeneratedClip& clip) {
    // The name is fixed, so a folder holds one raw clip and a second call would replace it. The
    // tests also build the expected output name, clip-clean.bgra, from it.
    const std::string path = folder.file("clip.bgra");
    std::vector<uint8_t> bytes(clip.withLogo.size() * 4);
    for (std::size_t k = 0; k < clip.withLogo.size(); ++k) {
        // The lowest byte goes first, which turns a 0xRRGGBB pixel into B, G, R and then the top
        // byte: 0x00112233 is stored as 33 22 11 00, whatever the byte order of the machine.
        for (int b = 0; b < 4; ++b) bytes[k * 4 + b] = static_cast<uint8_t>(clip.withLogo[k] >> (8 * b));
    }
    vanisk::test::writeFile(path, bytes);
    return path;
}

// A newline ends a line and does not start another, so "a\nb\n" gives two entries and the tests
// can compare the count with the lines printed. Empty lines in between are kept, and a last line
// without a newline still counts.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return lines;
}

// The `tuned:` line up to the time it took, which differs from run to run.
std::string withoutTime(const std::string& line) { return line.substr(0, line.rfind(" in ")); }

// What one test needs to run the command: the folder that holds the files, the paths of the set
// and the raw clip inside it, and the WIDTHxHEIGHT text for --raw. The paths point into the
// folder, so the object has to stay alive while they are used.
struct SetOnClip {
    TempFolder folder;
    std::string set;
    std::string raw;
    std::string frameSize;
};

// The clip has 100 frames with the logo at `where`. The tests pass no position on the command
// line, so the file name has to carry it, as in news_x_146_y_8_; a name that disagrees with
// `where` would tune beside the logo.
void makeSetOnClip(SetOnClip& made, LogoKind kind, PixelRect where, int width, int height, bool maskOnly = false) {
    const KnownLogo logo = makeKnownLogo(kind, where.width, where.height);
    const GeneratedClip clip = makeClip(logo, where, width, height, 100, 2.0, 3);
    BitmapSetPictures set = bitmapSetOf(logo);
    // The clip above was made from the full logo, so the video still shows it; only the set on
    // disk loses its black and white pictures. The path returned is then that of the mask, ending
    // in 2.bmp.
    if (maskOnly) {
        set.black.clear();
        set.white.clear();
    }
    made.set = writeBitmapSet(made.folder.path(),
                              "news_x_" + std::to_string(where.x) + "_y_" + std::to_string(where.y) + "_", set);
    made.raw = writeRawClip(made.folder, clip);
    made.frameSize = std::to_string(width) + "x" + std::to_string(height);
}

TEST(TuneCommand, PrintsTheProposalTheLibraryMakesForTheSameClip) {
    SetOnClip made;
    makeSetOnClip(made, LogoKind::TranslucentWhiteText, PixelRect{146, 8, 48, 22}, 200, 112);
    // 86400 seconds is the largest limit the option takes, so a slow machine does not end the
    // command's tuning early and make it differ from the library's result below.
    const CommandResult result =
        runVanisk({"tune", "--logo", made.set, "--raw", made.frameSize, "--tune-seconds", "86400", made.raw});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");

    // The same request the command has to build from its arguments. The order matters: the
    // rule-based proposal is computed from request.logo, so the logo model must be filled in
    // first.
    cli::ClipTuning request;
    request.settings.settings = {{"--logo", made.set}};
    request.measuredSet = made.set;
    const cli::SampledClip clip = cli::openRawClip(made.raw, 200, 112);
    request.logo = cli::logoModelOfSettings(plugin(), request.settings, 200, 112);
    request.options.proposal = ruleBasedProposal(request.logo);
    const cli::TunedProposal proposal = cli::tuneOnClip(plugin(), request, clip);
    ASSERT_TRUE(proposal.result.measured);
    EXPECT_GT(proposal.result.chosenScore.psnr, proposal.result.defaultsScore.psnr + 3);
    EXPECT_GT(proposal.result.chosen[kAlpha], 200);

    const std::vector<std::string> lines = linesOf(result.out);
    // In order: settings, config, run, tuned and motion.
    ASSERT_EQ(lines.size(), 5u) << result.out;
    EXPECT_EQ(lines[0], "settings: " + settingsFlags(proposal.result.chosen));
    EXPECT_EQ(lines[1], "config: " + proposal.config);
    // rfind with position 0 can match only at the start, so a result of 0 means the text begins
    // with this prefix. The other tests check their line starts the same way.
    EXPECT_EQ(proposal.config.rfind("Config(\"" + made.set + "\",", 0), 0u) << proposal.config;
    // The options can be empty, and then no extra space may appear between the frame size and the
    // input file; hence the separator is added only together with them.
    const std::string motion = cli::motionRunOptions({cli::LogoMotion{proposal.motion, 1}});
    EXPECT_EQ(lines[2], "run: vanisk run --logo " + made.set + " " + settingsFlags(proposal.result.chosen) +
                            " --raw 200x112 " + (motion.empty() ? "" : motion + " ") + made.raw + " " +
                            made.folder.file("clip-clean.bgra"));
    EXPECT_EQ(withoutTime(lines[3]), withoutTime("tuned: " + proposal.tuned));
    ASSERT_TRUE(proposal.motion.measured);
    EXPECT_EQ(lines[4], "motion: " + proposal.motionText);
}

// Several --logo: each set tuned as it is tuned alone, one block each
// under its name; one run: line for all when they agree on the settings
// (a run gives every --logo the same ones), else a note on how to go on.
TEST(TuneCommand, SeveralLogosAreEachTunedAsAlone) {
    SetOnClip made;
    makeSetOnClip(made, LogoKind::TranslucentWhiteText, PixelRect{146, 8, 48, 22}, 200, 112);
    const KnownLogo logo = makeKnownLogo(LogoKind::OpaqueEmblem, 40, 20);
    // The clip shows only the first logo. This second set lies at 8, 80, clear of the first one at
    // 146, 8, and is tuned on frames that never contained it.
    const std::string other = writeBitmapSet(made.folder.path(), "other_x_8_y_80_", bitmapSetOf(logo));
    const auto tune = [&](std::vector<std::string> sets) {
        std::vector<std::string> words = {"tune", "--quiet", "--frames", "32"};
        for (const std::string& set : sets) words.insert(words.end(), {"--logo", set});
        words.insert(words.end(), {"--raw", made.frameSize, made.raw});
        const CommandResult result = runVanisk(words);
        // A fatal ASSERT returns without a value and so cannot stand in a lambda that returns the
        // lines; a failed run shows up again in the line counts below.
        EXPECT_EQ(result.status, 0) << result.err;
        return linesOf(result.out);
    };
    const std::vector<std::string> both = tune({made.set, other});
    const std::vector<std::string> first = tune({made.set});
    const std::vector<std::string> second = tune({other});
    // Two blocks of five lines (logo, settings, config, tuned, motion) and one closing run or note
    // line. A set tuned alone also prints five, but with its own run line and no logo line.
    ASSERT_EQ(both.size(), 11u);
    ASSERT_EQ(first.size(), 5u);
    ASSERT_EQ(second.size(), 5u);
    EXPECT_EQ(both[0], "logo: " + made.set);
    EXPECT_EQ(both[5], "logo: " + other);
    // The logo line moves settings and config down by one in the first block and by six in the
    // second. Tuned and motion keep their places 3 and 4 in the first block, since the added logo
    // line makes up for the run line that is gone.
    for (std::size_t line : {0u, 1u}) {
        EXPECT_EQ(both[1 + line], first[line]);
        EXPECT_EQ(both[6 + line], second[line]);
    }
    EXPECT_EQ(withoutTime(both[3]), withoutTime(first[3]));
    EXPECT_EQ(withoutTime(both[8]), withoutTime(second[3]));
    EXPECT_EQ(both[4], first[4]);
    EXPECT_EQ(both[9], second[4]);
    // Either outcome is accepted, because whether the two logos agree depends on the measurement.
    // The substr(10) below drops the 10 characters of "settings: " and leaves the flags.
    if (first[0] == second[0]) {
        // The motion fill's options, if any, stand between --raw and the files.
        const std::string start = "run: vanisk run --logo " + made.set + " --logo " + other + " " +
                                  first[0].substr(10) + " --raw 200x112 ";
        const std::string end = made.raw + " " + made.folder.file("clip-clean.bgra");
        EXPECT_EQ(both[10].rfind(start, 0), 0u) << both[10];
        EXPECT_EQ(both[10].substr(both[10].size() - end.size()), end) << both[10];
    } else {
        EXPECT_EQ(both[10].rfind("note: the logos' settings differ", 0), 0u) << both[10];
    }
}

TEST(TuneCommand, AVideoFileGivesWhatItsRawFramesGive) {
    SKIP_WITHOUT_FFMPEG();
    SetOnClip made;
    makeSetOnClip(made, LogoKind::FadingText, PixelRect{146, 8, 48, 22}, 200, 112);
    // Lossless, so the decoder hands over the very frames of the raw file.
    const std::string video = made.folder.file("clip.mkv");
    // Raw frames carry no header, so size, pixel format and rate have to be given before the
    // input.
    vanisk::test::runFfmpeg({"-f", "rawvideo", "-pix_fmt", "bgra", "-s", made.frameSize, "-r", "25", "-i", made.raw,
                             "-c:v", "ffv1", "-pix_fmt", "bgr0", video});
    const CommandResult fromVideo = runVanisk({"tune", "--logo", made.set, video});
    const CommandResult fromRaw = runVanisk({"tune", "--logo", made.set, "--raw", made.frameSize, made.raw});
    ASSERT_EQ(fromVideo.status, 0) << fromVideo.err;
    ASSERT_EQ(fromRaw.status, 0) << fromRaw.err;
    const std::vector<std::string> videoLines = linesOf(fromVideo.out);
    const std::vector<std::string> rawLines = linesOf(fromRaw.out);
    ASSERT_EQ(videoLines.size(), 5u) << fromVideo.out;
    ASSERT_EQ(rawLines.size(), 5u) << fromRaw.out;
    EXPECT_EQ(videoLines[0], rawLines[0]);
    EXPECT_EQ(videoLines[1], rawLines[1]);
    // The raw run line's motion options, between --raw and the files.
    const std::string rawStart = "run: vanisk run --logo " + made.set + " " + rawLines[0].substr(10) + " --raw 200x112 ";
    // Fatal, because the next lines cut the motion options out by the length of this prefix.
    ASSERT_EQ(rawLines[2].rfind(rawStart, 0), 0u) << rawLines[2];
    const std::string rest = rawLines[2].substr(rawStart.size());
    // The text up to the input path, with its trailing space, or nothing when the path follows at
    // once. It can therefore be put straight before the video's path, whose run line has no --raw
    // and an output with the input's extension.
    const std::string motion = rest.substr(0, rest.find(made.raw));
    EXPECT_EQ(videoLines[2], "run: vanisk run --logo " + made.set + " " + rawLines[0].substr(10) + " " + motion + video +
                                 " " + made.folder.file("clip-clean.mkv"));
    EXPECT_EQ(withoutTime(videoLines[3]), withoutTime(rawLines[3]));
    EXPECT_EQ(videoLines[4], rawLines[4]);
}

TEST(TuneCommand, AMaskOnlySetIsMeasuredAsAnOpaqueLogo) {
    SetOnClip made;
    makeSetOnClip(made, LogoKind::OpaqueEmblem, PixelRect{146, 8, 48, 22}, 200, 112, true);
    ASSERT_EQ(made.set, made.folder.file("news_x_146_y_8_2.bmp"));
    const CommandResult result =
        runVanisk({"tune", "--logo", made.set, "--raw", made.frameSize, "--frames", "32", made.raw});
    ASSERT_EQ(result.status, 0) << result.err;
    const std::vector<std::string> lines = linesOf(result.out);
    ASSERT_EQ(lines.size(), 5u) << result.out;
    // Without correction, a high strength would leave the logo standing.
    EXPECT_EQ(lines[0].rfind("settings: --alpha 0 ", 0), 0u) << lines[0];
    EXPECT_EQ(lines[3].rfind("tuned: ", 0), 0u) << lines[3];
    EXPECT_EQ(lines[4].rfind("motion: ", 0), 0u) << lines[4];
}

// An ad break without the logo, its picture far noisier than the logo's
// own frames: sampled inside the logo's segments, the tuning measures the
// noise of the frames it will be run on.
TEST(TuneCommand, TheSegmentsKeepTheMeasurementOnTheLogosFrames) {
    constexpr int kWidth = 200;
    constexpr int kHeight = 112;
    const PixelRect where{146, 8, 48, 22};
    const KnownLogo logo = makeKnownLogo(LogoKind::TranslucentWhiteText, where.width, where.height);
    GeneratedClip clip = makeClip(logo, where, kWidth, kHeight, 120, 1.0, 3);
    const std::size_t framePixels = static_cast<std::size_t>(kWidth) * kHeight;
    uint32_t state = 12345;
    // Frames 40 to 79 are overwritten whole, logo included, before the clip is written to disk.
    for (std::size_t k = 40 * framePixels; k < 80 * framePixels; ++k) {
        state = state * 1664525u + 1013904223u;
        // The top 7 bits give 0 to 127. The low bits of such a sequence repeat after short periods
        // and would make a pattern instead of noise.
        const uint32_t grey = 64 + (state >> 25);  // 64 .. 191, changing every pixel and frame
        clip.withLogo[k] = grey * 0x010101u;
    }
    TempFolder folder;
    const std::string set = writeBitmapSet(folder.path(), "news_x_146_y_8_", bitmapSetOf(logo));
    const std::string raw = writeRawClip(folder, clip);

    cli::ClipTuning request;
    request.settings.settings = {{"--logo", set}};
    request.measuredSet = set;
    const cli::SampledClip sampled = cli::openRawClip(raw, kWidth, kHeight);
    request.logo = cli::logoModelOfSettings(plugin(), request.settings, kWidth, kHeight);
    request.options.proposal = ruleBasedProposal(request.logo);
    request.quiet = true;
    const cli::TunedProposal whole = cli::tuneOnClip(plugin(), request, sampled);
    // Together they leave out the break, frames 40 to 79. The clip ends at frame 119, so the
    // second segment also checks that an end beyond it is accepted.
    request.segments = {{0, 39}, {80, 500}};  // the last runs past the clip's end
    const cli::TunedProposal inside = cli::tuneOnClip(plugin(), request, sampled);
    ASSERT_TRUE(whole.result.measured);
    ASSERT_TRUE(inside.result.measured);
    // The clip's own noise (1 level) reads as about 2.5 beside the logo's
    // detail; the break's as about 11.
    EXPECT_LT(inside.result.noise.sigma[1], 4.0);
    // With the readings above, about 11 against 2.5, the ratio is near 4.4, so a factor of 3
    // leaves some margin.
    EXPECT_GT(whole.result.noise.sigma[1], 3 * inside.result.noise.sigma[1]);
    EXPECT_GT(inside.result.chosen[kAlpha], 200);

    // Segments that hold no frame of the clip leave nothing to measure.
    request.segments = {{500, 600}};
    const cli::TunedProposal outside = cli::tuneOnClip(plugin(), request, sampled);
    EXPECT_FALSE(outside.result.measured);
}

TEST(TuneCommand, NoRoomForPlacesGivesANoteAndTheRuleBasedProposal) {
    SetOnClip made;
    // The 48x22 logo at 3, 4 leaves at most 5 columns and 4 rows free on any side, so no second
    // copy fits beside it.
    makeSetOnClip(made, LogoKind::TranslucentWhiteText, PixelRect{3, 4, 48, 22}, 56, 30);
    const CommandResult result = runVanisk({"tune", "--logo", made.set, "--raw", made.frameSize, made.raw});
    ASSERT_EQ(result.status, 0) << result.err;
    const std::vector<std::string> lines = linesOf(result.out);
    // The run still succeeds, but one note takes the place of the tuned and motion lines.
    ASSERT_EQ(lines.size(), 4u) << result.out;
    // The exact values of the rule-based proposal for this logo; a change to those rules has to be
    // made here too.
    EXPECT_EQ(lines[0], "settings: --alpha 230 --bb 0 --b2 5 --b3 20 --scene 10 --t1 10 --t2 25 --t3 40");
    EXPECT_EQ(lines[3],
              "note: no room to paste the logo beside itself in a 56x30 frame: the settings are the rule-based "
              "proposal, unmeasured");
}

TEST(TuneCommand, BadInputsAreRefusedWithOneLine) {
    SetOnClip made;
    makeSetOnClip(made, LogoKind::OpaqueEmblem, PixelRect{146, 8, 48, 22}, 200, 112);
    vanisk::test::writeFile(made.folder.file("short.bgra"), std::vector<uint8_t>(1000, 0));
    struct BadCase {
        std::vector<std::string> arguments;
        int status;
        // Left empty where the wording is not fixed; the loop then checks only the prefix and that
        // there is exactly one line.
        std::string error;
    };
    // Status 2 stands for a wrong command line, 1 for inputs that do not fit. The 40x20 case gets
    // past the size check, since the clip's 8960000 bytes are exactly 2800 frames of 3200 bytes,
    // and so reaches the error about the logo's rectangle.
    const BadCase cases[] = {
        {{"tune", "--raw", "200x112", made.raw}, 2,
         "vanisk: tune: --logo SET is missing: the set to tune the settings for\n"},
        {{"tune", "--logo", made.set, "--raw", "200x112", "-"}, 2,
         "vanisk: tune: --raw reads frames from over the whole clip, so INPUT must be a file, not standard input\n"},
        {{"tune", "--logo", made.set, "--raw", "200x112", made.raw, made.raw}, 2,
         "vanisk: tune: one file name too many ('" + made.raw + "'): give INPUT\n"},
        {{"tune", "--logo", made.set, "--raw", "200x112", "--tune-seconds", "0", made.raw}, 2,
         "vanisk: --tune-seconds: 0 is out of range 1..86400\n"},
        {{"tune", "--logo", made.set, "--raw", "200x112", made.folder.file("short.bgra")}, 1,
         "vanisk: " + made.folder.file("short.bgra") +
             ": 1000 bytes is not a whole number of 200x112 frames of 89600 bytes\n"},
        {{"tune", "--logo", made.set, "--raw", "40x20", made.raw}, 1,
         "vanisk: the logo's 48x22 rectangle does not fit in the 40x20 frame\n"},
        {{"tune", "--logo", made.folder.file("none_0.bmp"), "--raw", "200x112", made.raw}, 1, ""},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.arguments.back());
        const CommandResult result = runVanisk(c.arguments);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.out, "");
        if (!c.error.empty()) {
            EXPECT_EQ(result.err, c.error);
        } else {
            EXPECT_EQ(result.err.rfind("vanisk: ", 0), 0u);
            EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1);
        }
    }
}

}  // namespace
}  // namespace vanisk::tune::test
