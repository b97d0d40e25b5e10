// What the encoder is told of its quality: --crf reaches every encoder's own
// constant-quality control or is refused by name, --bitrate sets the rate,
// and an MPEG-2 output writes by default at the source's rate, not at the
// library's 200 kb/s.
#include <gtest/gtest.h>

#include "support/video_fixtures.h"

namespace vanisk::test {
namespace {

int64_t fileBitRate(const std::string& path) {
    const CommandResult result =
        runProgram({"ffprobe", "-v", "error", "-show_entries", "format=bit_rate", "-of", "csv=p=0", "file:" + path});
    return result.status == 0 ? std::atoll(result.out.c_str()) : -1;
}

TEST(VideoQuality, OptionsACodecCannotHonourAreRefusedByName) {
    SKIP_WITHOUT_FFMPEG();
    TempFolder folder;
    const std::string logo = writeLogoSet(folder);
    writeFile(folder.file("in.mp4"), {0});  // refused before it is read
    struct Case {
        std::vector<std::string> options;
        std::string message;
    };
    const Case cases[] = {
        {{"--codec", "ffv1", "--crf", "3"}, "--crf: the codec ffv1 takes no quality factor (it is lossless)"},
        {{"--codec", "prores_ks", "--crf", "3"}, "--crf: the codec prores_ks takes no quality factor"},
        {{"--codec", "mpeg2video", "--crf", "40"},
         "--crf: the codec mpeg2video takes --crf as its quantiser -q:v, 1 (best) .. 31; got 40"},
        {{"--codec", "mpeg4", "--crf", "0"},
         "--crf: the codec mpeg4 takes --crf as its quantiser -q:v, 1 (best) .. 31; got 0"},
        {{"--crf", "20", "--bitrate", "4M"},
         "--crf and --bitrate exclude each other: a constant quality or an average rate"},
        {{"--codec", "ffv1", "--bitrate", "4M"}, "--bitrate: the codec ffv1 takes no bit rate (it is lossless)"},
        {{"--bitrate", "8Q"}, "--bitrate: '8Q' is not a bit rate like 8M or 2500k"},
        {{"--bitrate", "M"}, "--bitrate: 'M' is not a bit rate like 8M or 2500k"},
        {{"--bitrate", "5k"}, "--bitrate: 5k is out of range 10k..10000M"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments{"run", "--logo", logo};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        arguments.insert(arguments.end(), {folder.file("in.mp4"), folder.file("out.mkv")});
        const CommandResult result = runVanisk(arguments);
        EXPECT_EQ(result.status, 2) << c.message;
        EXPECT_EQ(result.err, "vanisk: " + c.message + "\n");
    }
    EXPECT_EQ(folderEntries(folder.path()), (std::vector<std::string>{"in.mp4", "logo0.bmp", "logo2.bmp"}));
}

TEST(VideoQuality, MpegTwoFollowsCrfBitrateAndTheSourcesRate) {
    SKIP_WITHOUT_FFMPEG();
    TempFolder folder;
    const std::string logo = writeLogoSet(folder);
    const std::string input = folder.file("in.ts");
    makeClip(input, 50, "352x288", false, {"-c:v", "mpeg2video", "-b:v", "4M"});
    const int64_t source = fileBitRate(input);
    ASSERT_GT(source, 2000000);
    auto rateWith = [&](std::vector<std::string> options) {
        std::vector<std::string> arguments{"run", "-y", "--quiet", "--logo", logo, "--codec", "mpeg2video"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        arguments.insert(arguments.end(), {input, folder.file("out.ts")});
        const CommandResult result = runVanisk(arguments);
        EXPECT_EQ(result.status, 0) << result.err;
        return fileBitRate(folder.file("out.ts"));
    };
    // By default near the source's rate, where the library alone writes 200 kb/s.
    const int64_t byDefault = rateWith({});
    EXPECT_GT(byDefault, source * 7 / 10);
    EXPECT_LT(byDefault, source * 13 / 10);
    // --crf is the quantiser: a finer one takes many more bits.
    EXPECT_GT(rateWith({"--crf", "2"}), 2 * rateWith({"--crf", "20"}));
    // A short clip's first frames hold the rate up a little.
    const int64_t asked = rateWith({"--bitrate", "1M"});
    EXPECT_GT(asked, 700000);
    EXPECT_LT(asked, 2000000);
}

}  // namespace
}  // namespace vanisk::test
