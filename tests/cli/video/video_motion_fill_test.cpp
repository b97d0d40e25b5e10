// vanisk run --motion-fill: where the camera pans, the pixels the logo hides
// come from the frames around; nothing else of the frame changes, a still
// shot comes out as without it, and every frame is written in order.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/video_fixtures.h"

namespace vanisk::test {
namespace {

constexpr int kWidth = 160, kHeight = 96;
// The fixture set's mask at --x 60 --y 40.
constexpr int kMaskX = 64, kMaskY = 43, kMaskW = 8, kMaskH = 6;

// A still picture seen through a camera panning `pan` pixels a frame; with
// `logo`, an opaque box burnt over the set's mask. Lossless, yuv420p.
void makePannedClip(const std::string& path, int frames, int pan, bool logo) {
    std::string graph = "crop=" + std::to_string(kWidth) + ":" + std::to_string(kHeight) + ":x='4+n*" +
                        std::to_string(pan) + "':y=8";
    if (logo) {
        graph += ",drawbox=x=" + std::to_string(kMaskX) + ":y=" + std::to_string(kMaskY) + ":w=" +
                 std::to_string(kMaskW) + ":h=" + std::to_string(kMaskH) + ":color=white:t=fill";
    }
    runFfmpeg({"-f", "lavfi", "-i", "testsrc2=size=320x192:rate=25,trim=end_frame=1,loop=loop=-1:size=1,setpts=N/25/TB",
               "-vf", graph, "-frames:v", std::to_string(frames), "-c:v", "ffv1", "-pix_fmt", "yuv420p",
               "file:" + path});
}

std::string runFiltered(const TempFolder& folder, const std::string& input, const std::string& output,
                        const std::vector<std::string>& extra) {
    std::vector<std::string> arguments{"run",   writeLogoSet(folder), "--x", "60", "--y", "40", "--seed", "3",
                                       "--codec", "ffv1", "-y"};
    arguments.insert(arguments.begin() + 1, "--logo");
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    arguments.insert(arguments.end(), {folder.file(input), folder.file(output)});
    const CommandResult result = runVanisk(arguments);
    EXPECT_EQ(result.status, 0) << result.err;
    return decodeFrames(folder.file(output));
}

bool inMask(int x, int y, int grow) {
    return x >= kMaskX - grow && x < kMaskX + kMaskW + grow && y >= kMaskY - grow && y < kMaskY + kMaskH + grow;
}

// Frame by frame: the pixels outside the mask (grown by the two pixels a
// shared chroma sample reaches) are equal, and the mean error of the masked
// ones against the clean clip.
struct Comparison {
    bool sameOutside = true;
    double maskedError = 0;
};

Comparison compare(const std::string& frames, const std::string& reference, const std::string& clean) {
    Comparison result;
    const std::size_t frameBytes = static_cast<std::size_t>(kWidth) * kHeight * 4;
    EXPECT_EQ(frames.size(), reference.size());
    EXPECT_EQ(frames.size(), clean.size());
    double error = 0;
    int masked = 0;
    for (std::size_t frame = 0; frame * frameBytes < frames.size(); ++frame) {
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                const std::size_t at = frame * frameBytes + (static_cast<std::size_t>(y) * kWidth + x) * 4;
                for (int c = 0; c < 3; ++c) {
                    const int value = static_cast<uint8_t>(frames[at + c]);
                    if (!inMask(x, y, 2) && value != static_cast<uint8_t>(reference[at + c])) result.sameOutside = false;
                    if (inMask(x, y, 0)) {
                        error += std::abs(value - static_cast<uint8_t>(clean[at + c]));
                        ++masked;
                    }
                }
            }
        }
    }
    result.maskedError = masked > 0 ? error / masked : 0;
    return result;
}

TEST(VideoMotionFill, APanBringsTheHiddenPictureBackAndChangesNothingElse) {
    SKIP_WITHOUT_FFMPEG();
    TempFolder folder;
    makePannedClip(folder.file("clean.mkv"), 30, 3, false);
    makePannedClip(folder.file("in.mkv"), 30, 3, true);
    const std::string clean = decodeFrames(folder.file("clean.mkv"));
    const std::string plain = runFiltered(folder, "in.mkv", "plain.mkv", {});
    // The whole-frame path (an RGB output), the default, and the
    // rectangle-only one (the source's YUV kept), whose crop the motion fill
    // grows by its band: the band must not come back through BGRA.
    for (const std::vector<std::string>& path : {std::vector<std::string>{"--pix-fmt", "bgr0"}, std::vector<std::string>{},
                                                 std::vector<std::string>{"--pix-fmt", "yuv420p"}}) {
        std::vector<std::string> extra{"--motion-fill"};
        extra.insert(extra.end(), path.begin(), path.end());
        const std::string reference = path.empty() ? plain : runFiltered(folder, "in.mkv", "plain-path.mkv", path);
        const std::string borrowed = runFiltered(folder, "in.mkv", "borrowed.mkv", extra);
        const Comparison without = compare(reference, reference, clean);
        const Comparison with = compare(borrowed, reference, clean);
        EXPECT_TRUE(with.sameOutside) << path.size();
        EXPECT_LT(with.maskedError, without.maskedError / 3) << path.size();
    }
}

// A chain of two instances: the second works on frames 0 to 9 only, so
// after them its instance changes nothing, and the borrowing must not
// either, although the first instance rebuilds its own logo on every frame.
TEST(VideoMotionFill, AnInstanceOutsideItsWindowBorrowsNothing) {
    SKIP_WITHOUT_FFMPEG();
    TempFolder folder;
    makePannedClip(folder.file("clean.mkv"), 30, 3, false);
    makePannedClip(folder.file("in.mkv"), 30, 3, true);
    const std::string set = writeLogoSet(folder);
    std::string script;
    for (const std::vector<std::string>& instance :
         {std::vector<std::string>{"config", "--logo", set, "--x", "60", "--y", "40"},
          std::vector<std::string>{"config", "--logo", set, "--x", "20", "--y", "20", "--end", "9"}}) {
        const CommandResult line = runVanisk(instance);
        ASSERT_EQ(line.status, 0) << line.err;
        script += "VirtualDub.video.filters.Add(\"Vanisk (0.5)\");\nVirtualDub.video.filters.instance[" +
                  std::to_string(script.empty() ? 0 : 1) + "]." + line.out.substr(0, line.out.size() - 1) + ";\n";
    }
    writeFile(folder.file("job.vcf"), std::vector<uint8_t>(script.begin(), script.end()));
    const auto run = [&](const std::string& output, bool fill) {
        std::vector<std::string> arguments{"run", "--script", folder.file("job.vcf"), "--seed", "3", "--codec", "ffv1",
                                           "-y"};
        if (fill) arguments.push_back("--motion-fill");
        arguments.insert(arguments.end(), {folder.file("in.mkv"), folder.file(output)});
        const CommandResult result = runVanisk(arguments);
        EXPECT_EQ(result.status, 0) << result.err;
        return decodeFrames(folder.file(output));
    };
    const std::string plain = run("plain.mkv", false);
    const std::string borrowed = run("borrowed.mkv", true);
    const std::string clean = decodeFrames(folder.file("clean.mkv"));
    // From frame 10 on, outside the first logo's mask (the second's
    // rectangle at 20,20 among it) every byte is as without the fill.
    const std::size_t after = static_cast<std::size_t>(kWidth) * kHeight * 4 * 10;
    const Comparison with = compare(borrowed.substr(after), plain.substr(after), clean.substr(after));
    EXPECT_TRUE(with.sameOutside);
    EXPECT_LT(with.maskedError, compare(plain.substr(after), plain.substr(after), clean.substr(after)).maskedError / 3);
}

TEST(VideoMotionFill, AStillShotComesOutAsWithoutIt) {
    SKIP_WITHOUT_FFMPEG();
    TempFolder folder;
    makePannedClip(folder.file("in.mkv"), 20, 0, true);
    EXPECT_TRUE(runFiltered(folder, "in.mkv", "borrowed.mkv", {"--motion-fill"}) ==
                runFiltered(folder, "in.mkv", "plain.mkv", {}));
}

// Fewer frames than the look-ahead: all of them come out, in order.
TEST(VideoMotionFill, AClipShorterThanTheReachKeepsEveryFrameInOrder) {
    SKIP_WITHOUT_FFMPEG();
    TempFolder folder;
    makePannedClip(folder.file("clean.mkv"), 5, 4, false);
    makePannedClip(folder.file("in.mkv"), 5, 4, true);
    const std::string plain = runFiltered(folder, "in.mkv", "plain.mkv", {});
    const std::string borrowed = runFiltered(folder, "in.mkv", "borrowed.mkv", {"--motion-fill", "--motion-reach", "9"});
    EXPECT_EQ(countFrames(folder.file("borrowed.mkv")), 5);
    EXPECT_TRUE(compare(borrowed, plain, decodeFrames(folder.file("clean.mkv"))).sameOutside);
}

const std::string kFrameSize = std::to_string(kWidth) + "x" + std::to_string(kHeight);

// Runs `words` (a command and its options) with the fixture set at the mask,
// inserted after the command.
void runWithLogo(const TempFolder& folder, std::vector<std::string> words) {
    const std::vector<std::string> logo{"--logo", writeLogoSet(folder), "--x", "60", "--y", "40", "--seed", "3", "-y"};
    words.insert(words.begin() + 1, logo.begin(), logo.end());
    const CommandResult result = runVanisk(words);
    EXPECT_EQ(result.status, 0) << result.err;
}

// Only the B, G and R bytes: a video decoded to BGRA has an opaque alpha,
// raw frames carry what they came with.
std::string colourBytes(const std::string& frames) {
    std::string colours;
    for (std::size_t at = 0; at + 4 <= frames.size(); at += 4) colours.append(frames, at, 3);
    return colours;
}

// One look-ahead for every frame source: the same frames through raw
// frames, an image sequence and a lossless RGB video file come out with the
// same bytes, and the fill did borrow something.
TEST(VideoMotionFill, RawFramesImagesAndVideoGiveTheSameBytes) {
    SKIP_WITHOUT_FFMPEG();
    TempFolder folder;
    makePannedClip(folder.file("in.mkv"), 24, 3, true);
    const std::string frames = decodeFrames(folder.file("in.mkv"));
    writeFile(folder.file("in.bgra"), std::vector<uint8_t>(frames.begin(), frames.end()));
    runFfmpeg({"-f", "rawvideo", "-pix_fmt", "bgra", "-s", kFrameSize, "-i", "file:" + folder.file("in.bgra"), "-c:v", "ffv1",
               "-pix_fmt", "bgr0", "file:" + folder.file("in-rgb.mkv")});
    std::filesystem::create_directory(folder.file("pictures"));
    runFfmpeg({"-i", "file:" + folder.file("in-rgb.mkv"), "file:" + folder.file("pictures/f%03d.png")});

    const std::string video = runFiltered(folder, "in-rgb.mkv", "out.mkv", {"--motion-fill", "--motion-reach", "8",
                                                                            "--pix-fmt", "bgr0"});
    runWithLogo(folder, {"run", "--motion-fill", "--motion-reach", "8", "--raw", kFrameSize, folder.file("in.bgra"), folder.file("out.bgra")});
    runWithLogo(folder, {"run", "--motion-fill", "--motion-reach", "8", "--images", folder.file("pictures/f*.png"),
             folder.file("out-pictures")});
    runWithLogo(folder, {"run", "--raw", kFrameSize, folder.file("in.bgra"), folder.file("plain.bgra")});
    // From standard input, which can be read once only, the frames wait
    // for the look-ahead in a temporary file instead of being read twice:
    // the same bytes.
    const CommandResult piped = runProgram(
        {"sh", "-c", "exec \"$0\" run --motion-fill --motion-reach 8 --logo \"$1\" --x 60 --y 40 --seed 3 --raw " +
                         kFrameSize + " - - < \"$2\" > \"$3\"",
         vaniskExecutable(), writeLogoSet(folder), folder.file("in.bgra"), folder.file("piped.bgra")});
    EXPECT_EQ(piped.status, 0) << piped.err;
    runFfmpeg({"-i", "file:" + folder.file("out-pictures/f%03d.bmp"), "-f", "rawvideo", "-pix_fmt", "bgra",
               "file:" + folder.file("out-pictures.bgra")});
    const std::string raw = readFile(folder.file("out.bgra"));
    EXPECT_EQ(raw.size(), frames.size());
    EXPECT_TRUE(colourBytes(raw) == colourBytes(video));
    EXPECT_TRUE(raw == readFile(folder.file("piped.bgra")));
    EXPECT_TRUE(colourBytes(raw) == colourBytes(readFile(folder.file("out-pictures.bgra"))));
    EXPECT_FALSE(colourBytes(raw) == colourBytes(readFile(folder.file("plain.bgra"))));
}

// A command line run by the shell from `folder` with the fixture set at the
// mask; its exit status, and what it wrote to standard error.
CommandResult runInShell(const TempFolder& folder, const std::string& command) {
    const CommandResult result =
        runProgram({"sh", "-c", "cd \"$1\" && VANISK=\"$0\" LOGO=\"$2\" && " + command + " 2>err.txt",
                    vaniskExecutable(), folder.file(""), writeLogoSet(folder)});
    return {result.status, result.out, readFile(folder.file("err.txt"))};
}

std::vector<std::string> filesIn(const std::string& path) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path)) names.push_back(entry.path().filename());
    return names;
}

// The look-ahead reads the last picture (frame 11) while the run completes
// frame 3, the run reads it at frame 11: a pipe in its place hands the
// picture's bytes to the first read and, before that read can end, puts
// `replacement` in its place (or nothing).
class SwapAfterFirstRead {
public:
    SwapAfterFirstRead(const std::string& path, const std::string& replacement) : path_(path) {
        const std::string bytes = readFile(path);
        std::filesystem::remove(path);
        EXPECT_EQ(mkfifo(path.c_str(), 0600), 0);
        writer_ = std::thread([path, replacement, bytes] {
            const int pipe = open(path.c_str(), O_WRONLY);  // waits for the first reader
            if (pipe < 0) return;
            EXPECT_EQ(write(pipe, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
            if (replacement.empty()) {
                unlink(path.c_str());
            } else {
                std::filesystem::rename(replacement, path);
            }
            close(pipe);
        });
    }
    // A run that never opened the pipe must not leave the writer waiting.
    ~SwapAfterFirstRead() {
        const int unblock = open(path_.c_str(), O_RDONLY | O_NONBLOCK);
        writer_.join();
        if (unblock >= 0) close(unblock);
    }

private:
    std::string path_;
    std::thread writer_;
};

// Read twice, or waiting in a temporary file: a source that fails on the
// way is named in one line, and nothing is left behind (no picture of a
// sequence cut short, no output file, nothing in the temporary folder).
TEST(VideoMotionFill, ASourceThatFailsOnTheWayIsNamedAndLeavesNothing) {
    SKIP_WITHOUT_FFMPEG();
    TempFolder folder;
    makePannedClip(folder.file("in.mkv"), 12, 3, true);
    const std::string frames = decodeFrames(folder.file("in.mkv"));
    writeFile(folder.file("in.bgra"), std::vector<uint8_t>(frames.begin(), frames.end()));
    runFfmpeg({"-f", "lavfi", "-i", "color=size=16x16", "-frames:v", "1", "file:" + folder.file("small.bmp")});
    std::filesystem::create_directory(folder.file("spool"));
    const std::string fill = "\"$VANISK\" run --logo \"$LOGO\" --x 60 --y 40 --motion-fill --motion-reach 8 ";
    const std::string raw = fill + "--raw " + kFrameSize + " ";
    const std::string frameBytes = std::to_string(kWidth * kHeight * 4);
    const struct {
        const char* swap;  // for the pictures: what takes the last one's place after the look-ahead read it
        std::string command;
        std::string message;
    } cases[] = {
        {"small.bmp", fill + "--images 'pictures/f*.bmp' out",
         "pictures/f012.bmp: 16x16, while the sequence's first picture is 160x96"},
        {"", fill + "--images 'pictures/f*.bmp' out", "pictures/f012.bmp: No such file or directory"},
        {nullptr, "head -c $((" + frameBytes + " * 5 + 100)) in.bgra | " + raw + "- out.bgra",
         "standard input: ends with a partial frame of 100 bytes; a 160x96 frame has " + frameBytes},
        {nullptr, "TMPDIR=\"$PWD/missing\" " + raw + "- out.bgra < in.bgra",
         folder.file("missing") + ": cannot make the temporary file that holds the frames waiting for --motion-fill's "
                                  "look-ahead (9 of " + frameBytes + " bytes, 1 MB): No such file or directory; set "
                                  "TMPDIR to a folder with room"},
        // The system says the file may grow no more, as a full disk would.
        {nullptr, "trap '' XFSZ; ulimit -f 8; TMPDIR=\"$PWD/spool\" " + raw + "- out.bgra < in.bgra",
         folder.file("spool") + ": cannot write the temporary file that holds the frames waiting for --motion-fill's "
                                "look-ahead (9 of " + frameBytes + " bytes, 1 MB): File too large; set TMPDIR to a "
                                "folder with room"},
    };
    for (const auto& c : cases) {
        std::filesystem::remove_all(folder.file("out"));
        std::filesystem::remove_all(folder.file("pictures"));
        std::filesystem::create_directory(folder.file("pictures"));
        runFfmpeg({"-i", "file:" + folder.file("in.mkv"), "file:" + folder.file("pictures/f%03d.bmp")});
        std::filesystem::copy_file(folder.file("small.bmp"), folder.file("replacement.bmp"),
                                   std::filesystem::copy_options::overwrite_existing);
        CommandResult result;
        if (c.swap != nullptr) {
            const SwapAfterFirstRead swap(folder.file("pictures/f012.bmp"),
                                          *c.swap ? folder.file("replacement.bmp") : std::string());
            result = runInShell(folder, c.command);
        } else {
            result = runInShell(folder, c.command);
        }
        EXPECT_NE(result.status, 0) << c.command;
        EXPECT_EQ(result.err, "vanisk: " + c.message + "\n") << c.command;
        EXPECT_FALSE(std::filesystem::exists(folder.file("out.bgra"))) << c.command;
        if (std::filesystem::exists(folder.file("out"))) {
            EXPECT_TRUE(filesIn(folder.file("out")).empty()) << c.command;
        }
        EXPECT_TRUE(filesIn(folder.file("spool")).empty()) << c.command;
        for (const std::string& name : filesIn(folder.file(""))) EXPECT_EQ(name.find(".vanisk-"), std::string::npos) << name;
    }
}

// A reach that would hold 49 frames if frames waited for it: the video run
// reads the bands ahead with a second decoder instead, and gives the bytes of
// the raw file's run (which reads its bands ahead from the file) on the
// whole-frame path, and on the rectangle-only path every frame, borrowed and
// unchanged elsewhere.
TEST(VideoMotionFill, ALongReachGivesTheSameBytesOnBothPaths) {
    SKIP_WITHOUT_FFMPEG();
    TempFolder folder;
    makePannedClip(folder.file("clean.mkv"), 60, 2, false);
    makePannedClip(folder.file("in.mkv"), 60, 2, true);
    const std::string frames = decodeFrames(folder.file("in.mkv"));
    writeFile(folder.file("in.bgra"), std::vector<uint8_t>(frames.begin(), frames.end()));
    runFfmpeg({"-f", "rawvideo", "-pix_fmt", "bgra", "-s", kFrameSize, "-i", "file:" + folder.file("in.bgra"), "-c:v",
               "ffv1", "-pix_fmt", "bgr0", "file:" + folder.file("in-rgb.mkv")});
    const std::vector<std::string> fill{"--motion-fill", "--motion-reach", "48"};
    std::vector<std::string> raw{"run", "--raw", kFrameSize, folder.file("in.bgra"), folder.file("out.bgra")};
    raw.insert(raw.end(), fill.begin(), fill.end());
    runWithLogo(folder, raw);
    std::vector<std::string> whole = fill;
    whole.insert(whole.end(), {"--pix-fmt", "bgr0"});
    const std::string video = runFiltered(folder, "in-rgb.mkv", "out.mkv", whole);
    EXPECT_TRUE(colourBytes(readFile(folder.file("out.bgra"))) == colourBytes(video));

    std::vector<std::string> rectangle = fill;
    rectangle.insert(rectangle.end(), {"--pix-fmt", "yuv420p"});
    const std::string borrowed = runFiltered(folder, "in.mkv", "borrowed.mkv", rectangle);
    const std::string plain = runFiltered(folder, "in.mkv", "plain.mkv", {"--pix-fmt", "yuv420p"});
    const std::string clean = decodeFrames(folder.file("clean.mkv"));
    const Comparison with = compare(borrowed, plain, clean);
    EXPECT_TRUE(with.sameOutside);
    EXPECT_LT(with.maskedError, compare(plain, plain, clean).maskedError / 3);
}

// The processed half of a preview: the right half of each row.
std::string processedHalf(const std::string& picture) {
    std::string half;
    const std::size_t row = static_cast<std::size_t>(kWidth) * 4;
    for (std::size_t at = row; at < picture.size(); at += 2 * row) half.append(picture, at, row);
    return half;
}

// preview --motion-fill shows frame N as the run writes it, borrowed pixels
// and all, having read the frames around N: from the clip's start, or with
// --fast from the reach before N.
TEST(VideoMotionFill, PreviewShowsTheFrameTheRunWrites) {
    SKIP_WITHOUT_FFMPEG();
    TempFolder folder;
    makePannedClip(folder.file("in.mkv"), 24, 3, true);
    const std::string frames = decodeFrames(folder.file("in.mkv"));
    const std::size_t frameBytes = static_cast<std::size_t>(kWidth) * kHeight * 4;
    const std::vector<std::string> fill{"--motion-fill", "--motion-reach", "6"};
    // Frame 14 of the whole clip; with --fast, frame 6 of the frames 8 on.
    const std::string rest = frames.substr(8 * frameBytes);
    writeFile(folder.file("in.bgra"), std::vector<uint8_t>(frames.begin(), frames.end()));
    writeFile(folder.file("rest.bgra"), std::vector<uint8_t>(rest.begin(), rest.end()));
    const struct {
        std::vector<std::string> preview, run;
        std::string input;
        std::size_t frame;
    } cases[] = {
        {{}, {}, "in.bgra", 14},
        {{"--fast"}, {"--first-frame", "8"}, "rest.bgra", 6},
    };
    std::string plainFrame;
    for (const auto& c : cases) {
        std::vector<std::string> preview{"preview", "--frame", "14", folder.file("in.mkv"), folder.file("check.png")};
        preview.insert(preview.end(), fill.begin(), fill.end());
        preview.insert(preview.end(), c.preview.begin(), c.preview.end());
        runWithLogo(folder, preview);
        std::vector<std::string> run{"run", "--raw", kFrameSize, folder.file(c.input), folder.file("out.bgra")};
        run.insert(run.end(), fill.begin(), fill.end());
        run.insert(run.end(), c.run.begin(), c.run.end());
        runWithLogo(folder, run);
        const std::string shown = processedHalf(decodeFrames(folder.file("check.png")));
        const std::string written = readFile(folder.file("out.bgra")).substr(c.frame * frameBytes, frameBytes);
        EXPECT_TRUE(colourBytes(shown) == colourBytes(written)) << c.preview.size();
        if (plainFrame.empty()) {
            runWithLogo(folder, {"preview", "--frame", "14", folder.file("in.mkv"), folder.file("plain.png")});
            plainFrame = processedHalf(decodeFrames(folder.file("plain.png")));
        }
        EXPECT_FALSE(colourBytes(shown) == colourBytes(plainFrame)) << c.preview.size();
    }
}

TEST(VideoMotionFill, ReachNeedsTheFillAndARange) {
    SKIP_WITHOUT_FFMPEG();
    TempFolder folder;
    makePannedClip(folder.file("in.mkv"), 2, 0, true);
    const struct {
        std::vector<std::string> options;
        const char* message;
    } cases[] = {
        {{"--motion-reach", "4"}, "vanisk: --motion-reach: needs --motion-fill\n"},
        {{"--motion-fill", "--motion-reach", "97"}, "vanisk: --motion-reach: 97 is out of range 1..96\n"},
        {{"--raw", "160x96", "--motion-reach", "4"}, "vanisk: --motion-reach: needs --motion-fill\n"},
        {{"--images", "in*.png", "--motion-fill", "--motion-reach", "0"},
         "vanisk: --motion-reach: 0 is out of range 1..96\n"},
        {{"--motion-fill-instances", "0"}, "vanisk: --motion-fill-instances: needs --motion-fill\n"},
        {{"--motion-fill", "--motion-fill-instances", "0,x"}, "vanisk: --motion-fill-instances: 'x' is not a number\n"},
        {{"--motion-fill", "--motion-fill-instances", "1"},
         "vanisk: --motion-fill-instances: there is no instance 1: the chain has 1 instance, numbered 0\n"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> arguments{"run", "--logo", writeLogoSet(folder), "--x", "60", "--y", "40"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        arguments.insert(arguments.end(), {folder.file("in.mkv"), folder.file("out.mkv")});
        const CommandResult result = runVanisk(arguments);
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.err, c.message);
        EXPECT_FALSE(std::filesystem::exists(folder.file("out.mkv")));
    }
}

}  // namespace
}  // namespace vanisk::test
