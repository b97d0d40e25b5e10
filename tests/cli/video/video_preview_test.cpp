// vanisk preview: frame N as it is, with the logo rectangle outlined, beside
// frame N as the filter makes it.
#include <gtest/gtest.h>

#include <cstring>

#include "support/video_fixtures.h"

namespace vanisk::test {
namespace {

// Runs the preview command on a six-frame clip and checks the side-by-side picture pixel by pixel.
// The expected right half is no stored image: the run command makes it in raw mode from the same
// frames, position and seed, so the tests hold preview to what run does. The fixture prepares the
// logo, the clip, its decoded frames and the same frames as a raw file, and expectPreview compares
// both halves. A chain of logos and the error for a missing frame are checked in the tests
// themselves.
constexpr int kWidth = 64;
constexpr int kHeight = 48;
// Four bytes a pixel: 64 x 48 x 4 = 12288, also the distance between frames in the raw files.
constexpr std::size_t kFrameBytes = kWidth * kHeight * 4;

// Returns 0xRRGGBB from bytes stored as B, G, R and a fourth that is left out of the comparison.
// The casts through uint8_t matter where char is signed: 0xff would otherwise widen to a negative
// number and spill over the other colours. The width is that of the picture read, so 2 * kWidth
// for a preview.
uint32_t pixelAt(const std::string& bytes, std::size_t width, std::size_t column, std::size_t row) {
    const std::size_t at = (row * width + column) * 4;
    return static_cast<uint32_t>(static_cast<uint8_t>(bytes[at])) |
           static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 1])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 2])) << 16;
}

// Splits the side-by-side picture, compares each half, and checks the
// outline around the rectangle (x, y, 16 x 12).
void expectPreview(const std::string& picture, const std::string& original, const std::string& processed, int x, int y) {
    // pixelAt does not check its index, so the size has to be settled before the loops.
    ASSERT_EQ(picture.size(), 2 * kFrameBytes);
    int outlined = 0;
    for (int row = 0; row < kHeight; ++row) {
        for (int column = 0; column < kWidth; ++column) {
            // The outline lies one pixel outside the rectangle. For x 30, y 20 that is columns 29
            // and 46 and rows 19 and 32, which leaves the rectangle's own pixels comparable with
            // the original.
            const bool onOutline = ((column == x - 1 || column == x + 16) && row >= y - 1 && row <= y + 12) ||
                                   ((row == y - 1 || row == y + 12) && column >= x - 1 && column <= x + 16);
            const uint32_t left = pixelAt(picture, 2 * kWidth, column, row);
            const uint32_t want = onOutline ? 0xff00ffu : pixelAt(original, kWidth, column, row);
            if (onOutline) ++outlined;
            ASSERT_EQ(left, want) << "original half at " << column << "," << row;
            ASSERT_EQ(pixelAt(picture, 2 * kWidth, kWidth + column, row), pixelAt(processed, kWidth, column, row))
                << "processed half at " << column << "," << row;
        }
    }
    // Two rows of 18 pixels with the corners, and two columns of 12 between them, make 60. The
    // count falls short if the rectangle touches the frame's edge, so callers must pass one with a
    // pixel of room on each side.
    EXPECT_EQ(outlined, 2 * 18 + 2 * 12);
}

class VideoPreview : public ::testing::Test {
protected:
    // A skip in SetUp also keeps the test body from running. FFV1 is lossless, so the decoded
    // frames held here are the ones preview gets from the same file.
    void SetUp() override {
        if (!ffmpegInstalled()) GTEST_SKIP() << "ffmpeg is not installed";
        logo = writeLogoSet(folder);
        makeClip(folder.file("in.mkv"), 6, "64x48", false, {"-c:v", "ffv1"});
        frames = decodeFrames(folder.file("in.mkv"));
        writeFile(folder.file("in.bgra"), std::vector<uint8_t>(frames.begin(), frames.end()));
    }
    // Takes the position and seed that the preview calls use, since a different seed could change
    // the filtered pixels. It returns a value, and the ASSERT macros work only in void functions,
    // hence EXPECT.
    std::string rawRun(const std::vector<std::string>& extra, const std::string& input) {
        std::vector<std::string> arguments{"run", "--logo", logo, "--x", "30", "--y", "20", "--seed", "3",
                                           "--raw", "64x48"};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        arguments.insert(arguments.end(), {input, folder.file("out.bgra")});
        EXPECT_EQ(runVanisk(arguments).status, 0);
        return readFile(folder.file("out.bgra"));
    }
    TempFolder folder;
    std::string logo;
    std::string frames;
};

TEST_F(VideoPreview, ShowsFrameNBesideItsFilteredFrame) {
    const CommandResult result = runVanisk({"preview", "--logo", logo, "--x", "30", "--y", "20", "--seed", "3",
                                            folder.file("in.mkv"), "--frame", "4", folder.file("check.png")});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.out.find("logo rectangle 16x12 at x 30, y 20"), std::string::npos) << result.out;
    // The whole clip goes through the filter and frame 4 is cut out at byte 4 * 12288 = 49152, so
    // the preview has to match a run that has seen frames 0 to 3.
    const std::string processed = rawRun({}, folder.file("in.bgra")).substr(4 * kFrameBytes, kFrameBytes);
    expectPreview(decodeFrames(folder.file("check.png")), frames.substr(4 * kFrameBytes, kFrameBytes), processed, 30,
                  20);
}

TEST_F(VideoPreview, FastStartsAtFrameN) {
    const CommandResult result = runVanisk({"preview", "--fast", "--logo", logo, "--x", "30", "--y", "20", "--seed",
                                            "3", "--frame", "3", folder.file("in.mkv"), folder.file("fast.png")});
    ASSERT_EQ(result.status, 0) << result.err;
    const std::string frame3 = frames.substr(3 * kFrameBytes, kFrameBytes);
    writeFile(folder.file("frame3.bgra"), std::vector<uint8_t>(frame3.begin(), frame3.end()));
    // With --fast the filter has seen no earlier frame. The expected half therefore comes from a
    // file holding frame 3 alone, and --first-frame gives it its number in the clip.
    const std::string processed = rawRun({"--first-frame", "3"}, folder.file("frame3.bgra"));
    expectPreview(decodeFrames(folder.file("fast.png")), frame3, processed, 30, 20);
}

TEST_F(VideoPreview, OutlinesTheFittedPosition) {
    // x 60 would reach past the 64-pixel frame: the start lowers it to 48.
    const CommandResult result = runVanisk({"preview", "--logo", logo, "--x", "60", "--y", "2", "--frame", "0",
                                            folder.file("in.mkv"), folder.file("fit.png")});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.out.find("at x 48, y 2"), std::string::npos) << result.out;
}

// A chain (several --logo, or --script) is previewed as run drives it: every
// rectangle outlined, the processed half the chain's frame.
TEST_F(VideoPreview, ShowsAChainWithEveryRectangleOutlined) {
    for (const char* name : {"a_x_2_y_3_0.bmp", "a_x_2_y_3_2.bmp", "b_x_40_y_30_0.bmp", "b_x_40_y_30_2.bmp"}) {
        // The fifth character from the end is the digit before .bmp, so a_x_2_y_3_2.bmp becomes a
        // copy of logo2.bmp. No --x or --y is passed below: the positions in the expected text
        // come from these names.
        const std::string bytes = readFile(folder.file(std::string("logo") + name[std::strlen(name) - 5] + ".bmp"));
        writeFile(folder.file(name), std::vector<uint8_t>(bytes.begin(), bytes.end()));
    }
    // One list for both commands, so that preview and run build the same chain with the same seed.
    const std::vector<std::string> logos{"--logo", folder.file("a_x_2_y_3_0.bmp"), "--logo",
                                         folder.file("b_x_40_y_30_0.bmp"), "--seed", "3"};
    std::vector<std::string> preview{"preview", "--frame", "4", folder.file("in.mkv"), folder.file("chain.png")};
    preview.insert(preview.end(), logos.begin(), logos.end());
    const CommandResult result = runVanisk(preview);
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.out.find("logo rectangles 16x12 at x 2, y 3, 16x12 at x 40, y 30"), std::string::npos) << result.out;
    std::vector<std::string> raw{"run", "--raw", "64x48", folder.file("in.bgra"), folder.file("chain.bgra")};
    raw.insert(raw.end(), logos.begin(), logos.end());
    ASSERT_EQ(runVanisk(raw).status, 0);
    const std::string processed = readFile(folder.file("chain.bgra")).substr(4 * kFrameBytes, kFrameBytes);
    const std::string picture = decodeFrames(folder.file("chain.png"));
    ASSERT_EQ(picture.size(), 2 * kFrameBytes);
    // Compares the right half alone; the outlines in the left half are sampled at one corner each,
    // below.
    for (int row = 0; row < kHeight; ++row) {
        for (int column = 0; column < kWidth; ++column) {
            ASSERT_EQ(pixelAt(picture, 2 * kWidth, kWidth + column, row), pixelAt(processed, kWidth, column, row))
                << "processed half at " << column << "," << row;
        }
    }
    // Just outside each rectangle's top left corner.
    EXPECT_EQ(pixelAt(picture, 2 * kWidth, 1, 2), 0xff00ffu);
    EXPECT_EQ(pixelAt(picture, 2 * kWidth, 39, 29), 0xff00ffu);
}

TEST_F(VideoPreview, FramePastTheEndIsAnError) {
    for (const bool fast : {false, true}) {
        // The clip has frames 0 to 5, so 6 is the first number past the end.
        std::vector<std::string> arguments{"preview", "--logo", logo, "--frame", "6", folder.file("in.mkv"),
                                           folder.file("late.png")};
        // Inserted after the first argument, because the command's name has to stay in front.
        if (fast) arguments.insert(arguments.begin() + 1, "--fast");
        const CommandResult result = runVanisk(arguments);
        EXPECT_NE(result.status, 0);
        EXPECT_NE(result.err.find("no frame 6"), std::string::npos) << result.err;
        // A failed preview must not leave a picture behind.
        EXPECT_FALSE(std::filesystem::exists(folder.file("late.png")));
    }
}

}  // namespace
}  // namespace vanisk::test
