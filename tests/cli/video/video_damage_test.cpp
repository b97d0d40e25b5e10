// A damaged input (a truncated recording) is written as far as it can be
// read, and the run says so with its own exit status unless told to accept it.
#include <gtest/gtest.h>

#include "cli/video/recording_fixtures.h"

namespace vanisk::test {
namespace {

TEST(VideoDamage, ATruncatedRecordingIsWrittenAndReported) {
    SKIP_WITHOUT_FFMPEG();
    TempFolder folder;
    const std::string logo = writeLogoSet(folder);
    struct Case {
        const char* input;
        const char* decoderSays;  // part of ffmpeg's line about the damage
    };
    const Case cases[] = {
        {"cut.mkv", "File ended prematurely"},
        {"cut.mp4", "partial file"},
    };
    for (const Case& c : cases) {
        makeTruncatedClip(folder, folder.file(c.input));
        const std::string output = folder.file(std::string("out-") + c.input);
        const CommandResult damaged = runVanisk({"run", "--logo", logo, folder.file(c.input), output});
        EXPECT_EQ(damaged.status, 3) << c.input << ": " << damaged.err;
        const int64_t written = countFrames(output);
        EXPECT_GT(written, 0) << c.input;
        EXPECT_LT(written, 96) << c.input;
        const std::string expected = std::to_string(written) + " of the 96 frames it declares could be decoded";
        EXPECT_NE(damaged.err.find(c.input + std::string(": damaged: ") + expected), std::string::npos) << damaged.err;
        EXPECT_NE(damaged.err.find(c.decoderSays), std::string::npos) << damaged.err;
        EXPECT_NE(damaged.err.find("holds the " + std::to_string(written) + " frames that could be read"),
                  std::string::npos)
            << damaged.err;
        EXPECT_NE(damaged.err.find("--ignore-damage"), std::string::npos) << damaged.err;

        // Accepted: the same output and a note, with status 0.
        const CommandResult accepted =
            runVanisk({"run", "-y", "--ignore-damage", "--logo", logo, folder.file(c.input), output});
        EXPECT_EQ(accepted.status, 0) << accepted.err;
        EXPECT_NE(accepted.err.find("vanisk: note: "), std::string::npos) << accepted.err;
        EXPECT_EQ(countFrames(output), written) << c.input;
    }
}

TEST(VideoDamage, AWholeRecordingIsNotDamaged) {
    SKIP_WITHOUT_FFMPEG();
    TempFolder folder;
    const std::string logo = writeLogoSet(folder);
    for (const char* name : {"whole.mkv", "whole.mp4"}) {
        makeClip(folder.file(name), 12);
        const CommandResult result = runVanisk({"run", "--logo", logo, folder.file(name), folder.file(std::string("out-") + name)});
        EXPECT_EQ(result.status, 0) << name << ": " << result.err;
        EXPECT_EQ(result.err.find("damaged"), std::string::npos) << result.err;
    }
}

}  // namespace
}  // namespace vanisk::test
