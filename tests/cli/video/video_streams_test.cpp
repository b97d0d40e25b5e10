// The streams beside the video: a TV recording's program, subtitles the
// output's container takes in another form, attachments, and the audio.
#include <gtest/gtest.h>

#include "cli/video/recording_fixtures.h"

namespace vanisk::test {
namespace {

TEST(VideoStreams, ATransportStreamsProgramIsCopiedOnce) {
    SKIP_WITHOUT_FFMPEG();
    TempFolder folder;
    const std::string logo = writeLogoSet(folder);
    makeTransportStream(folder.path(), folder.file("in.ts"), 10);
    const std::vector<std::string> all{"video h264", "audio aac", "audio aac", "subtitle dvb_subtitle"};
    ASSERT_EQ(listStreams(folder.file("in.ts")), all);

    struct Case {
        const char* extension;
        std::vector<std::string> streams;
        const char* note;  // what stderr says of a stream left out
    };
    const Case cases[] = {
        {".ts", all, nullptr},
        {".mkv", all, nullptr},
        // MP4 holds the audio but no DVB subtitle.
        {".mp4", {"video h264", "audio aac", "audio aac"}, "cannot hold the subtitle stream 3 (dvb_subtitle)"},
    };
    for (const Case& c : cases) {
        const std::string output = folder.file(std::string("out") + c.extension);
        const CommandResult result = runVanisk({"run", "--logo", logo, folder.file("in.ts"), output});
        ASSERT_EQ(result.status, 0) << c.extension << ": " << result.err;
        EXPECT_EQ(listStreams(output), c.streams) << c.extension;
        EXPECT_EQ(countFrames(output), 10) << c.extension;
        if (c.note != nullptr) {
            // Said once, not once per listing of the stream.
            const std::size_t at = result.err.find(c.note);
            EXPECT_NE(at, std::string::npos) << result.err;
            EXPECT_EQ(result.err.find(c.note, at + 1), std::string::npos) << result.err;
        }
    }
}

}  // namespace
}  // namespace vanisk::test
