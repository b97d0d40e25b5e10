// vanisk run on video files: streams, frame count, duration, lossless
// output and awkward file names.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "support/video_fixtures.h"

namespace vanisk::test {
namespace {

// Duration is compared with a probe of the input itself, while frame count and rate are checked
// against fixed values. The run goes without --quiet because the summary line on stderr is checked
// as well.
TEST(VideoRun, KeepsFrameCountDurationAndAudio) {
    SKIP_WITHOUT_FFMPEG();
    TempFolder folder;
    const std::string logo = writeLogoSet(folder);
    makeClip(folder.file("in.mp4"), 10, "64x48", true);
    const CommandResult result =
        runVanisk({"run", "--logo", logo, "--x", "20", "--y", "10", folder.file("in.mp4"), folder.file("out.mp4")});
    // Stops the test here on failure, since the probes below would only report a missing or broken
    // output file; err then shows the program's own message.
    ASSERT_EQ(result.status, 0) << result.err;

    const cli::VideoFacts in = probe(folder.file("in.mp4"));
    const cli::VideoFacts out = probe(folder.file("out.mp4"));
    EXPECT_EQ(countFrames(folder.file("out.mp4")), 10);
    EXPECT_EQ(out.frameRate.text(), "25/1");
    // At 25 fps a frame lasts 40 ms, so a tolerance of 1 ms lets rounding through but not one lost
    // or added frame.
    EXPECT_NEAR(out.duration, in.duration, 0.001);
    // ASSERT rather than EXPECT, because element 0 is read next and an empty list would make that
    // read invalid.
    ASSERT_EQ(out.otherStreams.size(), 1u);
    EXPECT_EQ(out.otherStreams[0].type, "audio");
    EXPECT_EQ(out.otherStreams[0].codec, "aac");
    // Not a terminal: one summary line, naming the frames.
    EXPECT_NE(result.err.find("vanisk: 10 frames in"), std::string::npos) << result.err;
}

// Compares size and time stamp of the audio packets on both sides. Input and output are both
// Matroska, so a stream copy should give the same list, while encoding the audio again would be
// expected to change the sizes.
TEST(VideoRun, AudioIsCopiedUnchanged) {
    SKIP_WITHOUT_FFMPEG();
    TempFolder folder;
    const std::string logo = writeLogoSet(folder);
    makeClip(folder.file("in.mkv"), 12, "64x48", true);
    ASSERT_EQ(runVanisk({"run", "--quiet", "--logo", logo, folder.file("in.mkv"), folder.file("out.mkv")}).status, 0);
    // Returns ffprobe's text with one line per packet of the first audio stream. The "file:"
    // prefix makes ffprobe take the rest as a plain path, whatever characters it holds.
    auto packets = [](const std::string& path) {
        return runProgram({"ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries", "packet=size,pts",
                           "-of", "csv=p=0", "file:" + path})
            .out;
    };
    // Guards the comparison below: if ffprobe failed on both files, two empty texts would compare
    // equal.
    EXPECT_FALSE(packets(folder.file("in.mkv")).empty());
    EXPECT_EQ(packets(folder.file("out.mkv")), packets(folder.file("in.mkv")));
}

// The setpts filter leaves frames 0 to 14 in slots 0 to 14 and moves each later frame N to slot
// 2N-15: frame 15 stays at 15, frame 16 goes to 17, frame 29 to 43. Passthrough mode keeps ffmpeg
// from filling the gaps while it writes the input.
TEST(VideoRun, AVaryingRateKeepsTheDuration) {
    SKIP_WITHOUT_FFMPEG();
    TempFolder folder;
    const std::string logo = writeLogoSet(folder);
    // 15 frames at 25 fps, then 15 at half that rate: 1.76 s. Matroska
    // reports 25 fps for both rates, so only the packet count tells.
    runFfmpeg({"-f", "lavfi", "-i", "testsrc2=size=64x48:rate=25", "-frames:v", "30", "-vf",
               "setpts='if(lt(N,15),N,N*2-15)/25/TB'", "-fps_mode", "passthrough", "-c:v", "libx264",
               "file:" + folder.file("in.mkv")});
    const cli::VideoFacts in = probe(folder.file("in.mkv"));
    // If the input came out with a constant rate, the checks below would pass without testing
    // anything, so the test ends here.
    ASSERT_TRUE(in.variableRate());
    ASSERT_EQ(runVanisk({"run", "--logo", logo, folder.file("in.mkv"), folder.file("out.mkv")}).status, 0);
    const cli::VideoFacts out = probe(folder.file("out.mkv"));
    // Just over one 40 ms slot, so the end may differ by a single frame but not by two.
    EXPECT_NEAR(out.duration, in.duration, 0.041);
    // Every 40 ms slot of the duration holds a frame.
    EXPECT_EQ(countFrames(folder.file("out.mkv")), 44);
}

// The stream copy leaves the coded 64x48 pictures alone and only marks them as turned. The output
// must therefore swap its sides to 48x64, which shows that the turn was applied to the pixels.
TEST(VideoRun, ARotatedClipIsFilteredAndWrittenUpright) {
    SKIP_WITHOUT_FFMPEG();
    TempFolder folder;
    const std::string logo = writeLogoSet(folder);
    makeClip(folder.file("plain.mp4"), 4);
    runFfmpeg({"-i", "file:" + folder.file("plain.mp4"), "-c", "copy", "-metadata:s:v:0", "rotate=90",
               "file:" + folder.file("turned.mp4")});
    ASSERT_EQ(runVanisk({"run", "--logo", logo, folder.file("turned.mp4"), folder.file("out.mp4")}).status, 0);
    const cli::VideoFacts out = probe(folder.file("out.mp4"));
    EXPECT_EQ(out.width, 48);
    EXPECT_EQ(out.height, 64);
    // Upright as written: no turn is left for the player to make.
    const CommandResult rotation = runProgram({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                                               "stream_side_data=rotation", "-of", "csv=p=0",
                                               "file:" + folder.file("out.mp4")});
    // Looks for a digit instead of comparing with an empty string, because ffprobe may still print
    // a line break or separators. Even a stored rotation of 0 would fail here.
    EXPECT_EQ(rotation.out.find_first_of("0123456789"), std::string::npos) << rotation.out;
}

// Uses the raw mode as reference: the clip is decoded to BGRA, filtered once as raw frames and
// once as video, and the two results are compared byte by byte. This needs a lossless output
// codec, here ffv1.
TEST(VideoRun, FfvOutputHoldsExactlyTheFilteredFrames) {
    SKIP_WITHOUT_FFMPEG();
    TempFolder folder;
    const std::string logo = writeLogoSet(folder);
    makeClip(folder.file("in.mp4"), 8);
    const std::string decoded = decodeFrames(folder.file("in.mp4"));
    // 8 frames of 64 x 48 pixels at 4 bytes each make 98304 bytes. Raw frames carry no header, so
    // a wrong size here would shift every frame in the raw run.
    ASSERT_EQ(decoded.size(), 8u * 64 * 48 * 4);
    writeFile(folder.file("in.bgra"), std::vector<uint8_t>(decoded.begin(), decoded.end()));

    // Shared by both runs so that they differ only in how frames come in and go out. The fixed
    // seed keeps seeded choices from making the results differ.
    const std::vector<std::string> settings{"--logo", logo, "--x", "30", "--y", "20", "--seed", "7"};
    std::vector<std::string> raw{"run"};
    raw.insert(raw.end(), settings.begin(), settings.end());
    raw.insert(raw.end(), {"--raw", "64x48", folder.file("in.bgra"), folder.file("out.bgra")});
    ASSERT_EQ(runVanisk(raw).status, 0);
    std::vector<std::string> video{"run"};
    video.insert(video.end(), settings.begin(), settings.end());
    video.insert(video.end(), {"--codec", "ffv1", folder.file("in.mp4"), folder.file("out.mkv")});
    const CommandResult result = runVanisk(video);
    ASSERT_EQ(result.status, 0) << result.err;

    // bgr0 keeps every colour bit; the ignored top byte comes back as 255.
    std::string expected = readFile(folder.file("out.bgra"));
    // Starts at byte 3 and steps by 4, so it touches bytes 3, 7, 11 and so on, the fourth byte of
    // each BGRA pixel, and leaves blue, green and red as the raw run wrote them.
    for (std::size_t at = 3; at < expected.size(); at += 4) expected[at] = static_cast<char>(0xff);
    const std::string got = decodeFrames(folder.file("out.mkv"));
    EXPECT_EQ(got.size(), expected.size());
    // Compared inside EXPECT_TRUE, so a mismatch does not dump nearly 100 KB of binary data into
    // the test log.
    EXPECT_TRUE(got == expected);
}

TEST(VideoRun, NamesWithSpacesQuotesDollarsAndDashes) {
    SKIP_WITHOUT_FFMPEG();
    TempFolder folder;
    const std::string logo = writeLogoSet(folder);
    // A shell would act on the dollar, the quotes and the semicolon, and an option parser on the
    // leading dash; the name has to pass through both vanisk and the ffmpeg tools as one plain
    // argument.
    const std::string input = "-in $HOME 'quoted' \"double\";ls.mp4";
    // If this name ever reached a shell, the substitution would create a file called pwned, which
    // the folder listing at the end would show.
    const std::string output = "-out $(touch pwned) `x`.mkv";
    makeClip(folder.file(input), 5);
    // Relative names from inside the folder, so the leading dash leads.
    const std::string previous = std::filesystem::current_path().string();
    // The working directory belongs to the whole process, so it is put back before the first
    // ASSERT; a failure that returned earlier would leave later tests in this folder.
    std::filesystem::current_path(folder.path());
    // The "--" ends the options, so that the names starting with "-in" and "-out" are read as
    // files.
    const CommandResult result = runVanisk({"run", "--logo", logo, "--", input, output});
    std::filesystem::current_path(previous);
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(countFrames(folder.file(output)), 5);
    // The exact list also catches leftovers: any temporary file that the run did not remove would
    // be an extra entry.
    EXPECT_EQ(folderEntries(folder.path()), (std::vector<std::string>{input, output, "logo0.bmp", "logo2.bmp"}));
}

// Without --quiet a successful run prints its summary line on stderr; with it both output streams
// must stay empty.
TEST(VideoRun, QuietPrintsNothing) {
    SKIP_WITHOUT_FFMPEG();
    TempFolder folder;
    const std::string logo = writeLogoSet(folder);
    makeClip(folder.file("in.mp4"), 3);
    const CommandResult result = runVanisk({"run", "--logo", logo, "--quiet", folder.file("in.mp4"), folder.file("o.mp4")});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, "");
}

// The first run gives quality and preset to the H.264 encoder and must keep the odd 65x49 size,
// which calls for 4:4:4 chroma. The second gives a quality factor to ffv1, which has none, and
// must be refused, not silently accepted.
TEST(VideoRun, EncoderOptionsReachTheEncoder) {
    SKIP_WITHOUT_FFMPEG();
    TempFolder folder;
    const std::string logo = writeLogoSet(folder);
    // Odd sides, which 4:2:0 cannot hold (testsrc2 would round them to even).
    runFfmpeg({"-f", "lavfi", "-i", "testsrc=size=65x49:rate=25", "-frames:v", "3", "-c:v", "ffv1",
               "file:" + folder.file("in.mkv")});
    const CommandResult result = runVanisk({"run", "--logo", logo, "--crf", "30", "--preset", "ultrafast",
                                            folder.file("in.mkv"), folder.file("out.mp4")});
    ASSERT_EQ(result.status, 0) << result.err;
    const CommandResult format = runProgram({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                                             "stream=codec_name,pix_fmt,width,height", "-of", "csv=p=0",
                                             "file:" + folder.file("out.mp4")});
    // ffprobe prints the fields in its own order, not in the order asked for, so the pixel format
    // comes last.
    EXPECT_EQ(format.out, "h264,65,49,yuv444p\n");
    const CommandResult noCrf = runVanisk({"run", "--logo", logo, "--codec", "ffv1", "--crf", "3",
                                           folder.file("in.mkv"), folder.file("out.mkv")});
    EXPECT_EQ(noCrf.status, 2);
    EXPECT_NE(noCrf.err.find("--crf: the codec ffv1 takes no quality factor"), std::string::npos) << noCrf.err;
}

}  // namespace
}  // namespace vanisk::test

namespace vanisk::test {
namespace {

// The decoder turns a BT.709 clip into BGRA with the BT.709 matrix; the
// encoder must go back with the same matrix and say so, or players shift
// the colours of the whole picture.
TEST(VideoRun, KeepsTheSourcesColourMatrixThroughBgra) {
    SKIP_WITHOUT_FFMPEG();
    TempFolder folder;
    const std::string logo = writeLogoSet(folder);
    // Two settings work together here: the scale filter converts the pixels to the BT.709 matrix,
    // and -colorspace writes the matching tag into the stream.
    runFfmpeg({"-f", "lavfi", "-i", "testsrc2=size=64x48:rate=25", "-frames:v", "6", "-vf",
               "scale=out_color_matrix=bt709:out_range=tv", "-colorspace", "bt709", "-c:v", "libx264", "-pix_fmt",
               "yuv420p", "file:" + folder.file("in.mp4")});
    // Without the tag on the input there would be nothing for the output to keep.
    ASSERT_EQ(probe(folder.file("in.mp4")).colourMatrix, "bt709");
    // The loop variable is a std::string, not a const char*, so the "+" that builds the output
    // name joins text. The formats cover full and halved chroma resolution.
    for (const std::string pixelFormat : {"yuv444p", "yuv420p"}) {
        const std::string out = folder.file("out-" + pixelFormat + ".mp4");
        const CommandResult result =
            runVanisk({"run", "--quiet", "--logo", logo, "--pix-fmt", pixelFormat, folder.file("in.mp4"), out});
        ASSERT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(probe(out).colourMatrix, "bt709") << pixelFormat;
    }
}

}  // namespace
}  // namespace vanisk::test
