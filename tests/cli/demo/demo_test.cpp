// vanisk demo: the built-in sample runs without any input and leaves a
// loadable bitmap set, the clips, the pictures and the figures.
#include <gtest/gtest.h>

#include "support/video_fixtures.h"

namespace vanisk::test {
namespace {

TEST(VideoDemo, MakesRemovesAndMeasures) {
    SKIP_WITHOUT_FFMPEG();
    TempFolder folder;
    const std::string out = folder.file("demo out");
    // A stale file of an earlier demo: -y replaces it.
    std::filesystem::create_directory(out);
    writeFile(out + "/before.png", {1, 2, 3});
    const CommandResult result = runVanisk({"demo", "-y", out});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_GT(std::filesystem::file_size(out + "/before.png"), 3u);
    EXPECT_NE(result.out.find("PSNR of the logo area (100x64 at x 524, y 20, 128 frames): before "), std::string::npos)
        << result.out;
    const std::string base = out + "/vanisk-logo_x_524_y_20_";
    for (const std::string& name : {std::string("with-logo.mkv"), std::string("logo-removed.mkv"),
                                    std::string("before.png"), std::string("after.png"),
                                    std::string("before-after.png"), std::string("close-up.png")}) {
        EXPECT_TRUE(std::filesystem::is_regular_file(out + "/" + name)) << name;
    }
    EXPECT_EQ(countFrames(out + "/logo-removed.mkv"), 128);

    // The set loads as a user's would, in correction mode 2 with its own mask,
    // and starts on the clip's frames.
    const CommandResult info = runVanisk({"info", "--logo", base + "0.bmp", "--size", "640x360"});
    ASSERT_EQ(info.status, 0) << info.err;
    EXPECT_NE(info.out.find("correctionMode: 2\ninterpMaskKind: 1\nmaskWidth: 100\nmaskHeight: 64\n"),
              std::string::npos)
        << info.out;
    EXPECT_NE(info.out.find("start: ok"), std::string::npos) << info.out;

    // The burnt-in logo really is in the input: the before figure is low.
    const std::size_t at = result.out.find("before ");
    const double before = std::stod(result.out.substr(at + 7));
    EXPECT_LT(before, 25.0);
}

TEST(VideoDemo, KeepsTheFilesOfAnEarlierDemoWithoutY) {
    SKIP_WITHOUT_FFMPEG();
    TempFolder folder;
    writeFile(folder.file("close-up.png"), {7});
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"demo", folder.path()}, std::vector<std::string>{"demo", "-n", folder.path()}}) {
        const CommandResult result = runVanisk(arguments);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, "vanisk: " + folder.file("close-up.png") + " exists; -y replaces the demo's files\n");
        EXPECT_EQ(result.out, "");
    }
    EXPECT_EQ(folderEntries(folder.path()), (std::vector<std::string>{"close-up.png"}));
    EXPECT_EQ(std::filesystem::file_size(folder.file("close-up.png")), 1u);
}

TEST(VideoDemo, RefusesAFileAsItsFolder) {
    SKIP_WITHOUT_FFMPEG();
    TempFolder folder;
    writeFile(folder.file("taken"), {1});
    const CommandResult result = runVanisk({"demo", folder.file("taken")});
    EXPECT_NE(result.status, 0);
    EXPECT_NE(result.err.find("exists and is not a folder"), std::string::npos) << result.err;
}

}  // namespace
}  // namespace vanisk::test
