// What vanisk says when something is off: a mistyped option, a run without
// a bitmap set, a rectangle the filter moves (refused in a run unless
// allowed); what `info` tells of a set; and a preview written in the format
// its name asks for.
#include <gtest/gtest.h>

#include "cli/video/recording_fixtures.h"

namespace vanisk::test {
namespace {

// The named files are not created, so a run that tried to open its input before checking the
// options would give another message. Status 2 stands for a wrong command line, and standard error
// is compared whole: one line and nothing after it.
TEST(VideoMessages, AMistypedOptionIsNamed) {
    TempFolder folder;
    struct Case {
        std::vector<std::string> arguments;
        std::string message;
    };
    // --ignore-damages is the real --ignore-damage with one letter more, so matching an option by
    // its first letters would wrongly accept it.
    const Case cases[] = {
        {{"run", "--qiuet", "in.mp4", "out.mp4"}, "vanisk: run: unknown option --qiuet\n"},
        {{"run", "--ignore-damages", "in.mp4", "out.mp4"}, "vanisk: run: unknown option --ignore-damages\n"},
        {{"preview", "--frame", "0", "--fats", "in.mp4", "out.png"}, "vanisk: preview: unknown option --fats\n"},
    };
    for (const Case& c : cases) {
        const CommandResult result = runVanisk(c.arguments);
        EXPECT_EQ(result.status, 2) << c.arguments[1];
        EXPECT_EQ(result.err, c.message);
    }
}

TEST(VideoMessages, ARunWithoutABitmapSetSaysHowToNameOne) {
    SKIP_WITHOUT_FFMPEG();
    TempFolder folder;
    makeClip(folder.file("in.mp4"), 2);
    // Looked up as a part of standard error, so the words before it may differ between the
    // commands.
    const std::string expected = "no bitmap set was given: name the logo over black (NAME0.bmp) or its mask "
                                 "(NAME2.bmp) with --logo FILE";
    // The three commands that need a set; info gets no input file at all, so the set has to be
    // missed without one.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"run", folder.file("in.mp4"), folder.file("out.mp4")},
          std::vector<std::string>{"preview", "--frame", "0", folder.file("in.mp4"), folder.file("out.png")},
          std::vector<std::string>{"info"}}) {
        const CommandResult result = runVanisk(arguments);
        // Status 1, not the 2 of a mistyped option: these command lines are well formed and only
        // lack a set.
        EXPECT_EQ(result.status, 1) << arguments[0];
        EXPECT_NE(result.err.find(expected), std::string::npos) << result.err;
        // A single newline means the message is one line, with no help text or ffmpeg output
        // around it.
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    }
    // The clip is still the only entry, so neither out.mp4 nor out.png was started.
    EXPECT_EQ(folderEntries(folder.path()), (std::vector<std::string>{"in.mp4"}));
}

// The filter moves the rectangle to the last position that fits: x 64 - 16 = 48 and y 48 - 12 =
// 36. Both directions reach past the frame here, 2000 far beyond it and 40 by four rows (40 + 12 =
// 52).
TEST(VideoMessages, ARectangleThatReachesPastTheFrameIsRefusedInARunUnlessAllowed) {
    SKIP_WITHOUT_FFMPEG();
    TempFolder folder;
    const std::string logo = writeLogoSet(folder);  // 16x12
    makeClip(folder.file("in.mp4"), 2);             // 64x48
    const std::string frames = decodeFrames(folder.file("in.mp4"));
    // The same frames as a headerless file, so that --raw runs meet the same rule as video runs.
    writeFile(folder.file("in.bgra"), std::vector<uint8_t>(frames.begin(), frames.end()));
    const std::string note = "vanisk: note: the logo rectangle reaches past the frame; the filter moves it to x 48, y 36\n";
    const std::string refusal =
        "vanisk: the logo rectangle reaches past the 64x48 frame: the filter would move it to x 48, y 36 and work on "
        "another patch of the picture (a set made for another frame size?); --allow-moved runs it there\n";
    const std::vector<std::string> moved{"--logo", logo, "--x", "2000", "--y", "40"};
    // Puts the set and its position right after the command word, which has to stay first; the
    // files and other options follow.
    auto with = [&](std::vector<std::string> arguments) {
        arguments.insert(arguments.begin() + 1, moved.begin(), moved.end());
        return arguments;
    };
    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::string err;
        std::string output;  // written only when the command succeeds
    };
    // Each output has its own name, so whether it exists tells about its own case alone. The note
    // is expected even with --quiet.
    const Case cases[] = {
        {with({"run", "--quiet", folder.file("in.mp4"), folder.file("out.mp4")}), 1, refusal, "out.mp4"},
        {with({"run", "--raw", "64x48", folder.file("in.bgra"), folder.file("out.bgra")}), 1, refusal, "out.bgra"},
        {with({"run", "--quiet", "--allow-moved", folder.file("in.mp4"), folder.file("moved.mp4")}), 0, note,
         "moved.mp4"},
        {with({"run", "--allow-moved", "--raw", "64x48", folder.file("in.bgra"), folder.file("moved.bgra")}), 0, note,
         "moved.bgra"},
        // Looking at a set is not writing with it: a note only.
        {with({"preview", "--frame", "1", folder.file("in.mp4"), folder.file("out.png")}), 0, note, "out.png"},
        {with({"info", "--size", "64x48"}), 0, note, ""},
    };
    for (const Case& c : cases) {
        const CommandResult result = runVanisk(c.arguments);
        EXPECT_EQ(result.status, c.status) << c.arguments[0] << " " << c.output << ": " << result.err;
        // Compared whole: a refusal must not come with the note, nor the note with anything else.
        EXPECT_EQ(result.err, c.err) << c.arguments[0] << " " << c.output;
        if (!c.output.empty()) {
            // A refused run must not leave an output file, not even an empty one.
            EXPECT_EQ(std::filesystem::exists(folder.file(c.output)), c.status == 0) << c.output;
        }
    }
    // Inside the frame: no note.
    const CommandResult inside = runVanisk({"info", "--logo", logo, "--x", "48", "--y", "36", "--size", "64x48"});
    // The rectangle ends exactly on the frame's edges (48 + 16 = 64, 36 + 12 = 48), the furthest
    // position that needs no move.
    EXPECT_EQ(inside.err, "");
}

TEST(VideoMessages, InfoTellsThePositionAndTheProposedStrength) {
    TempFolder folder;
    // A logo over black whose brightest channel deviates by 96 from its key:
    // the proposal is 255 - (96 - 80) = 239 with the built-in defaults.
    Picture black(16, 12, 0);
    // A box of 6 rows by 8 columns; 0x60 is 96 in each of the three channels, and the rest stays
    // at the black key.
    for (int row = 3; row <= 8; ++row) {
        for (int column = 4; column <= 11; ++column) black.at(row, column) = 0x606060;
    }
    // The position is in the file name, x 30 and y 7; no option gives it in the first call.
    writeBmp(folder.file("news_x_30_y_7_0.bmp"), black);
    const CommandResult named = runVanisk({"info", "--logo", folder.file("news_x_30_y_7_0.bmp")});
    ASSERT_EQ(named.status, 0) << named.err;
    // One string over four lines, so their order and their being adjacent are checked too.
    EXPECT_NE(named.out.find("maxBlackDeviation: 96\nlogoX: 30\nlogoY: 7\nproposedAlpha: 239\n"), std::string::npos)
        << named.out;
    const CommandResult moved = runVanisk({"info", "--logo", folder.file("news_x_30_y_7_0.bmp"), "--x", "5"});
    // --x replaces only the x of the name; y still comes from it.
    EXPECT_NE(moved.out.find("logoX: 5\nlogoY: 7\n"), std::string::npos) << moved.out;
}

TEST(VideoMessages, APreviewIsWrittenInTheFormatItsNameAsksFor) {
    SKIP_WITHOUT_FFMPEG();
    TempFolder folder;
    const std::string logo = writeLogoSet(folder);
    makeClip(folder.file("in.mp4"), 2);
    struct Case {
        const char* name;
        std::string signature;  // the first bytes of the file
    };
    // The upper-case name checks that the ending is matched without regard to case.
    const Case cases[] = {
        {"out.png", std::string("\x89PNG\r\n\x1a\n", 8)},
        {"out.jpg", std::string("\xff\xd8\xff", 3)},
        {"OUT.JPEG", std::string("\xff\xd8\xff", 3)},
    };
    for (const Case& c : cases) {
        const CommandResult result =
            runVanisk({"preview", "--logo", logo, "--frame", "1", folder.file("in.mp4"), folder.file(c.name)});
        // Stops here on failure, since the checks below read the file this command writes.
        ASSERT_EQ(result.status, 0) << c.name << ": " << result.err;
        EXPECT_EQ(readFile(folder.file(c.name)).substr(0, c.signature.size()), c.signature) << c.name;
        // ffmpeg reads it back as a picture of both halves.
        const cli::VideoFacts facts = probe(folder.file(c.name));
        // The original and the processed half stand side by side: twice the clip's 64 columns, and
        // its 48 rows unchanged.
        EXPECT_EQ(facts.width, 128) << c.name;
        EXPECT_EQ(facts.height, 48) << c.name;
    }
    const CommandResult refused =
        runVanisk({"preview", "--logo", logo, "--frame", "1", folder.file("in.mp4"), folder.file("out.gif")});
    // An ending that is neither PNG nor JPEG counts as a wrong command line, hence 2, although the
    // set and the clip are fine.
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.err, "vanisk: " + folder.file("out.gif") +
                               ": preview writes PNG or JPEG pictures; end the name in .png or .jpg\n");
}

}  // namespace
}  // namespace vanisk::test
