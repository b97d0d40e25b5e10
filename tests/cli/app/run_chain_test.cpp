// `vanisk run` over a chain of instances, from several --logo or from a
// processing-settings script: each frame passes the instances in turn, so
// the chain's frames are those of one run after the other.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "images/image_sequence.h"
#include "settings/job_script.h"
#include "support/bitmap_sets.h"
#include "support/test_support.h"

namespace vanisk::test {
namespace {

constexpr int kWidth = 32;
constexpr int kHeight = 24;
constexpr int kFrames = 4;
// One frame is 32 * 24 * 4 = 3072 bytes, four bytes a pixel, so the four-frame input is 12288
// bytes. The "32x24" in the commands repeats these dimensions as text and has to change together
// with kWidth and kHeight.
constexpr std::size_t kFrameBytes = static_cast<std::size_t>(kWidth) * kHeight * 4;
const std::string kFilterName = "Vanisk (0.5)";

// Frames of a moving gradient with two white logos stamped on, one top
// left, one bottom right; a cut after frame 1.
std::string makeFrames() {
    std::vector<uint32_t> pixels;
    for (int f = 0; f < kFrames; ++f) {
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                // Both rectangles are tied to the masks that SetUp writes: a mask placed at x 3, y
                // 3 with its marked part in columns 1-4 and rows 1-3 covers x 4-7, y 4-6. The
                // second does the same from x 21, y 15, giving x 22-26, y 16-18. Move a stamp and
                // its mask and file name must follow.
                const bool first = y >= 4 && y <= 6 && x >= 4 && x <= 7;
                const bool second = y >= 16 && y <= 18 && x >= 22 && x <= 26;
                // The extra 100 from frame 2 on makes the cut: at x 0 red goes 0, 30, 160, 190.
                // Values past 255 wrap, so x 31 in frame 2 gives 377 & 0xff = 121.
                const uint32_t red = static_cast<uint32_t>((x * 7 + f * 30 + (f >= 2 ? 100 : 0)) & 0xff);
                const uint32_t green = static_cast<uint32_t>((y * 9 + f * 5) & 0xff);
                pixels.push_back(first || second ? 0xffffffu : red << 16 | green << 8 | 0x50u);
            }
        }
    }
    // The pixels are copied in the machine's byte order, so on a little-endian one each becomes
    // blue, green, red, 0, which is the order the image test compares against.
    std::string bytes(pixels.size() * 4, '\0');
    std::memcpy(bytes.data(), pixels.data(), bytes.size());
    return bytes;
}

// A frame cut short by the end of the data comes back shorter, and a start past the end throws
// std::out_of_range, so a truncated output does not pass for a whole frame.
std::string frameOf(const std::string& frames, int f) {
    return frames.substr(static_cast<std::size_t>(f) * kFrameBytes, kFrameBytes);
}

// googletest builds a new fixture for every test, so the folder, the masks and the run counter
// start afresh. The folder has to stay declared first, because the paths after it are initialised
// from it.
class RunChain : public ::testing::Test {
protected:
    TempFolder folder;
    // Mask sets that take their place from their names.
    std::string first = folder.file("first_x_3_y_3_2.bmp");
    std::string second = folder.file("second_x_21_y_15_2.bmp");
    std::string input = folder.file("in.raw");
    std::string frames = makeFrames();

    void SetUp() override {
        writeBmp(first, maskPicture(6, 5, 1, 3, 1, 4));
        writeBmp(second, maskPicture(7, 5, 1, 3, 1, 5));
        writeFile(input, std::vector<uint8_t>(frames.begin(), frames.end()));
    }

    // Runs `vanisk run --raw` with these words before INPUT OUTPUT; the
    // output's bytes, with the run expected to succeed.
    std::string run(std::vector<std::string> words, const std::string& from = "") {
        // The counter gives every run a file of its own (out0.raw, out1.raw, ...), so a comparison
        // of two runs cannot read the same output twice.
        const std::string output = folder.file("out" + std::to_string(runs_++) + ".raw");
        // The fixed seed lets runs with noise be compared byte for byte, as the script test does
        // with --noise 3.
        std::vector<std::string> arguments = {"run", "--raw", "32x24", "--seed", "5"};
        arguments.insert(arguments.end(), words.begin(), words.end());
        arguments.push_back(from.empty() ? input : from);
        arguments.push_back(output);
        const CommandResult result = runVanisk(arguments);
        // A fatal ASSERT cannot be used here, since googletest allows it only in functions that
        // return void. After a failed run the code therefore goes on to read the output.
        EXPECT_EQ(result.status, 0) << result.err;
        lastErr = result.err;
        return readFile(output);
    }

    // The Config line vanisk writes for an instance of these settings.
    std::string configLine(std::vector<std::string> settings) {
        // The settings are taken by value, so putting the command word in front leaves the
        // caller's list alone.
        settings.insert(settings.begin(), "config");
        const CommandResult result = runVanisk(settings);
        EXPECT_EQ(result.status, 0) << result.err;
        // The line is returned without its newline; a caller comparing whole output has to add it
        // back.
        return result.out.substr(0, result.out.find('\n'));
    }

    std::string writeScript(const std::string& name, const std::string& text) {
        const std::string path = folder.file(name);
        writeFile(path, std::vector<uint8_t>(text.begin(), text.end()));
        return path;
    }

    // Standard error of the latest run() alone, overwritten by the next one; check it before
    // running again.
    std::string lastErr;

private:
    int runs_ = 0;
};

TEST_F(RunChain, SeveralLogosGiveTheFramesOfOneRunAfterTheOther) {
    const std::string both = run({"--logo", first, "--logo", second, "--noise", "0"});
    const std::string firstOnly = run({"--logo", first, "--noise", "0"});
    // The first run's output becomes the second run's input, which does by hand what the chain
    // does in one command.
    writeFile(folder.file("first.raw"), std::vector<uint8_t>(firstOnly.begin(), firstOnly.end()));
    const std::string thenSecond = run({"--logo", second, "--noise", "0"}, folder.file("first.raw"));
    // Checked before the comparison, because two empty or equally truncated outputs would also be
    // equal.
    ASSERT_EQ(both.size(), frames.size());
    EXPECT_TRUE(both == thenSecond);
    // Both logos went: neither single run gives these frames.
    EXPECT_FALSE(both == firstOnly);
    // The other half of the check: had the first logo been skipped in the chain, the result would
    // equal this run.
    EXPECT_FALSE(both == run({"--logo", second, "--noise", "0"}));
}

TEST_F(RunChain, AScriptRunsItsInstancesAsTheSameSettingsGivenAsOptions) {
    // Both instances carry alpha 40 in their Config lines, and the options run below gives the
    // same value once for both logos.
    const std::string script = writeScript(
        "job.vcf", cli::writeJobScript(kFilterName, {configLine({"--logo", first, "--alpha", "40"}),
                                                     configLine({"--logo", second, "--alpha", "40"})}));
    const std::string options = run({"--logo", first, "--logo", second, "--alpha", "40", "--noise", "3"});
    // Beside --script, a setting applies to every instance.
    EXPECT_TRUE(run({"--script", script, "--noise", "3"}) == options);
    // Standard error here is that of the script run just above: a script with nothing to pass over
    // gives no note.
    EXPECT_EQ(lastErr, "");
    // Alpha 200 beside the script has to replace the 40 stored in both Config lines. The frames
    // must first differ from the alpha 40 run, which shows that the setting matters on this input,
    // and then equal the options run with 200.
    EXPECT_FALSE(run({"--script", script, "--noise", "3", "--alpha", "200"}) == options);
    EXPECT_TRUE(run({"--script", script, "--noise", "3", "--alpha", "200"}) ==
                run({"--logo", first, "--logo", second, "--alpha", "200", "--noise", "3"}));
}

// Outside its window an instance passes frames through: frames 0 and 3 come
// out of the chain as from the second instance alone.
TEST_F(RunChain, AnInstanceOutsideItsWindowPassesFramesThrough) {
    // The window includes both its ends: of frames 0-3 the first instance works on 1 and 2. The
    // second instance has no window and works on all four.
    const std::string script = writeScript(
        "job.vcf", cli::writeJobScript(kFilterName, {configLine({"--logo", first, "--start", "1", "--end", "2"}),
                                                     configLine({"--logo", second})}));
    const std::string chain = run({"--script", script, "--noise", "0"});
    const std::string secondOnly = run({"--logo", second, "--noise", "0"});
    const std::string both = run({"--logo", first, "--logo", second, "--noise", "0"});
    for (int f : {0, 3}) EXPECT_TRUE(frameOf(chain, f) == frameOf(secondOnly, f)) << "frame " << f;
    for (int f : {1, 2}) EXPECT_TRUE(frameOf(chain, f) == frameOf(both, f)) << "frame " << f;
    // Without this the test would also pass if the first instance changed nothing at all, since
    // all the runs would then agree.
    EXPECT_FALSE(frameOf(chain, 1) == frameOf(secondOnly, 1));
}

TEST_F(RunChain, AnEditorsSavedScriptRunsWithANoteOnWhatWasPassedOver) {
    const std::string chain = cli::writeJobScript(kFilterName, {configLine({"--logo", first})});
    const std::string script =
        writeScript("saved.vcf", "VirtualDub.audio.SetMode(0);\r\nVirtualDub.video.SetMode(3);\r\n" + chain +
                                     "VirtualDub.subset.AddRange(0,4);\r\n");
    EXPECT_TRUE(run({"--script", script, "--noise", "0"}) == run({"--logo", first, "--noise", "0"}));
    // The script is run once more by itself because the order in which == evaluates its two runs
    // is unspecified, and lastErr could hold the output of either. After this line it is the
    // script's.
    EXPECT_EQ(run({"--script", script, "--noise", "0"}).size(), frames.size());
    EXPECT_EQ(lastErr, "vanisk: note: " + script +
                           ": lines 1-2 and 6 passed over: the editor's own settings (audio, subset, codec, mode), "
                           "not the filter chain's; vanisk filters every frame of its INPUT\n");
}

// An image sequence goes through the same chain as raw frames: each picture
// comes out as a 24-bit BMP of its name, with the raw run's pixels.
TEST_F(RunChain, AnImageSequenceRunsTheScriptAsRawFramesDo) {
    // The first instance ends at frame 2, so the order of the pictures matters: a sequence read in
    // the wrong order would apply the window to the wrong ones.
    const std::string script = writeScript(
        "job.vcf", cli::writeJobScript(kFilterName, {configLine({"--logo", first, "--end", "2"}),
                                                     configLine({"--logo", second})}));
    std::filesystem::create_directories(folder.file("frames"));
    for (int f = 0; f < kFrames; ++f) {
        const std::string frame = frameOf(frames, f);
        Picture picture(kWidth, kHeight);
        for (int row = 0; row < kHeight; ++row) {
            for (int column = 0; column < kWidth; ++column) {
                uint32_t pixel = 0;
                // The rows are turned over on the way: the raw frame starts with its top row,
                // while row 0 of the Picture takes raw row 23, the bottom one. The copy through
                // memcpy avoids reading a uint32_t from a char buffer that need not be aligned.
                std::memcpy(&pixel, frame.data() + (static_cast<std::size_t>(kHeight - 1 - row) * kWidth + column) * 4, 4);
                picture.at(row, column) = pixel & 0xffffff;
            }
        }
        // The names run from shot9 to shot12 so that text order fails: it would put shot10, shot11
        // and shot12 before shot9.
        writeBmp(folder.file("frames/shot" + std::to_string(f + 9) + ".bmp"), picture);
    }
    const std::string raw = run({"--script", script, "--noise", "0"});
    // This command gives no --seed, unlike run(), so both sides keep --noise 0.
    const CommandResult result = runVanisk({"run", "--script", script, "--noise", "0", "--images",
                                            folder.file("frames/shot*.bmp"), folder.file("out")});
    ASSERT_EQ(result.status, 0) << result.err;
    for (int f = 0; f < kFrames; ++f) {
        // Numbered as people number them: shot9 is the first frame, shot12 the last.
        const cli::BgraImage image = cli::readBmpImage(folder.file("out/shot" + std::to_string(f + 9) + ".bmp"));
        // The size must be right before the loop below, which indexes the 3072 bytes of the raw
        // frame by the picture's own length.
        ASSERT_EQ(image.width, kWidth);
        ASSERT_EQ(image.height, kHeight);
        const std::string expected = frameOf(raw, f);
        std::size_t differing = 0;
        for (std::size_t i = 0; i < image.pixels.size(); ++i) {
            // Every fourth byte is skipped, as a 24-bit BMP stores no such byte. The cast matters
            // where char is signed: 0xff would otherwise compare as -1 against 255. Counting gives
            // one figure per frame instead of a failure per byte.
            if (i % 4 != 3 && image.pixels[i] != static_cast<uint8_t>(expected[i])) ++differing;
        }
        EXPECT_EQ(differing, 0u) << "frame " << f;
    }
    // Guards against both routes agreeing merely because neither filtered anything.
    EXPECT_FALSE(frameOf(raw, 0) == frameOf(frames, 0));

    // Refused before any picture is written: an existing output, the input folder.
    const CommandResult again = runVanisk({"run", "--logo", first, "--images", folder.file("frames/shot*.bmp"),
                                           folder.file("out")});
    EXPECT_EQ(again.status, 1);
    EXPECT_EQ(again.err, "vanisk: " + folder.file("out/shot9.bmp") + " exists; -y replaces it\n");
    // With -y given, the refusal cannot come from the rule about existing files; it is the input
    // folder itself that is turned down.
    const CommandResult inPlace = runVanisk({"run", "--logo", first, "-y", "--images",
                                             folder.file("frames/shot*.bmp"), folder.file("frames")});
    EXPECT_EQ(inPlace.status, 1);
    EXPECT_EQ(inPlace.err, "vanisk: " + folder.file("frames/shot9.bmp") +
                               ": the output is a picture of the sequence; write into another folder\n");
}

TEST_F(RunChain, RefusesWhatTheChainCannotHonourBeforeAnyFrame) {
    const std::string script =
        writeScript("job.vcf", cli::writeJobScript(kFilterName, {configLine({"--logo", first})}));
    const std::string bad = writeScript(
        "bad.vcf", "VirtualDub.video.filters.Clear();\nVirtualDub.video.filters.Add(\"Vanisk (0.5)\");\n"
                   "VirtualDub.video.filters.instance[0].SetClipping(2,0,0,0);\n");
    // No test writes none_2.bmp, yet configLine expects success: a Config line can be written for
    // a set that is not there, and the failure comes when the chain starts.
    const std::string unstartable = writeScript(
        "unstartable.vcf", cli::writeJobScript(kFilterName, {configLine({"--logo", first}),
                                                             configLine({"--logo", folder.file("none_2.bmp")})}));
    // Status 2 goes with options that contradict each other or the script, status 1 with a script
    // that is missing, unsupported or cannot start. The message leaves out the leading "vanisk: ".
    struct Case {
        std::vector<std::string> words;
        int status;
        std::string message;
    };
    const Case cases[] = {
        {{"--script", script, "--logo", second}, 2, "--logo: each instance of --script names its own logo and place"},
        {{"--script", script, "--x", "4"}, 2, "--x: each instance of --script names its own logo and place"},
        {{"--script", script, "--config", configLine({})}, 2, "--config: each instance of --script has its own Config line"},
        {{"--logo", first, "--logo", second, "--y", "3"}, 2,
         "--y: with several --logo each logo takes its place from its file name (_x_X_y_Y); a script (--script) "
         "gives each instance a place of its own"},
        {{"--logo", first, "--logo", second, "--trace", folder.file("trace.txt")}, 2,
         "--trace: the trace follows one instance, and this chain has 2"},
        {{"--script", folder.file("missing.vcf")}, 1, folder.file("missing.vcf") + ": No such file or directory"},
        {{"--script", bad}, 1,
         bad + ":3: instance[0].SetClipping: cropping the frame before a filter is not supported; only "
               "SetClipping(0,0,0,0) can be honoured"},
        {{"--script", unstartable}, 1, "start failed: " + unstartable + ":5: "},
    };
    for (const Case& c : cases) {
        // All cases share one output path, which works because none may create it; a case that did
        // would make the later ones fail as well.
        const std::string output = folder.file("refused.raw");
        std::vector<std::string> arguments = {"run", "--raw", "32x24"};
        arguments.insert(arguments.end(), c.words.begin(), c.words.end());
        arguments.push_back(input);
        arguments.push_back(output);
        const CommandResult result = runVanisk(arguments);
        EXPECT_EQ(result.status, c.status) << c.message;
        // rfind with position 0 tests for a prefix, so a message may go on after the expected
        // text, as the "start failed" one does after its line number.
        EXPECT_EQ(result.err.rfind("vanisk: " + c.message, 0), 0u) << result.err;
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
        EXPECT_FALSE(std::filesystem::exists(output)) << c.message;
    }
}

// A script whose Config names its bitmaps relatively (written by hand, or
// moved with its sets) finds them beside itself, from whatever folder vanisk
// runs in: the same frames as the absolute paths give.
TEST_F(RunChain, ARelativeBitmapPathIsTakenFromTheScriptsFolder) {
    const std::string absolute = configLine({"--logo", first});
    const std::string options = run({"--logo", first, "--noise", "0"});
    // Swaps the bitmap's path inside a copy of the Config line and leaves the rest as vanisk wrote
    // it. If the absolute path were not in the line, replace would throw std::out_of_range.
    const auto withPath = [&](const std::string& path) {
        const std::size_t at = absolute.find(first);
        return std::string(absolute).replace(at, first.size(), path);
    };
    std::filesystem::create_directory(folder.file("jobs"));
    const std::string besideIt = writeScript("beside.vcf", cli::writeJobScript(kFilterName, {withPath("first_x_3_y_3_2.bmp")}));
    const std::string above = writeScript("jobs/above.vcf", cli::writeJobScript(kFilterName, {withPath("../first_x_3_y_3_2.bmp")}));
    ASSERT_NE(std::filesystem::current_path().string(), folder.file(""));
    EXPECT_TRUE(run({"--script", besideIt, "--noise", "0"}) == options);
    EXPECT_TRUE(run({"--script", above, "--noise", "0"}) == options);
    // A path that names nothing there is refused with the path it tried.
    const std::string missing = writeScript("jobs/missing.vcf", cli::writeJobScript(kFilterName, {withPath("first_x_3_y_3_2.bmp")}));
    const CommandResult refused = runVanisk({"run", "--raw", "32x24", "--script", missing, input, folder.file("x.raw")});
    EXPECT_NE(refused.status, 0);
    EXPECT_NE(refused.err.find(folder.file("jobs/first_x_3_y_3_2.bmp")), std::string::npos) << refused.err;
}

// config, info and tune take several --logo as run does: each logo its own
// instance, described one after the other.
TEST_F(RunChain, ConfigAndInfoDescribeEveryLogoGiven) {
    const CommandResult config = runVanisk({"config", "--logo", first, "--logo", second, "--alpha", "40"});
    ASSERT_EQ(config.status, 0) << config.err;
    EXPECT_EQ(config.out, configLine({"--logo", first, "--alpha", "40"}) + "\n" +
                              configLine({"--logo", second, "--alpha", "40"}) + "\n");

    const CommandResult info = runVanisk({"info", "--logo", first, "--logo", second, "--size", "32x24"});
    ASSERT_EQ(info.status, 0) << info.err;
    const std::size_t firstAt = info.out.find("logo: " + first + "\n");
    const std::size_t secondAt = info.out.find("logo: " + second + "\n");
    ASSERT_NE(firstAt, std::string::npos) << info.out;
    ASSERT_NE(secondAt, std::string::npos) << info.out;
    EXPECT_NE(info.out.find("logoX: 3\n", firstAt), std::string::npos);
    // Searching from firstAt is not enough, as the match could lie in the second description; it
    // must also come before secondAt. The same holds for the start line below.
    EXPECT_LT(info.out.find("logoX: 3\n", firstAt), secondAt);
    EXPECT_NE(info.out.find("logoX: 21\n", secondAt), std::string::npos);
    EXPECT_LT(info.out.find("start: ok"), secondAt);
    EXPECT_NE(info.out.find("start: ok", secondAt), std::string::npos);

    // A set that does not load stops the description at it, named.
    const std::string none = folder.file("none_2.bmp");
    const CommandResult bad = runVanisk({"info", "--logo", first, "--logo", none});
    EXPECT_EQ(bad.status, 1);
    // The description goes to standard output up to the set that fails, while the reason goes to
    // standard error as a single line.
    EXPECT_NE(bad.out.find("logo: " + none), std::string::npos);
    EXPECT_NE(bad.err.find(none), std::string::npos) << bad.err;
    EXPECT_EQ(std::count(bad.err.begin(), bad.err.end(), '\n'), 1);

    // One place for every logo would stack them: each takes its own name's.
    for (const std::string command : {"config", "info", "tune"}) {
        std::vector<std::string> words = {command, "--logo", first, "--logo", second, "--x", "5"};
        // tune gets a raw size and an input as well, so that the clash over --x is what it
        // reports.
        if (command == "tune") words.insert(words.end(), {"--raw", "32x24", input});
        const CommandResult placed = runVanisk(words);
        EXPECT_EQ(placed.status, 2) << command;
        EXPECT_NE(placed.err.find("--x: with several --logo"), std::string::npos) << placed.err;
    }
}

}  // namespace
}  // namespace vanisk::test
