// Reading ffprobe's answer: the stream that is filtered, its rate, its
// length and the streams copied beside it.
#include <gtest/gtest.h>

#include "video/video_probe.h"

namespace vanisk::cli {
namespace {

// Feeds parseProbeOutput hand-written JSON in ffprobe's form and checks the VideoFacts it returns,
// so no clip and no ffprobe is needed. The cases cover the choice of the video stream, rate,
// delay, duration and frame count, the streams beside it, the bit rate and rotation. The result is
// an optional: text that cannot be read gives an empty one, while readable JSON without a video
// stream still gives facts. A last test covers the file names handed to ffmpeg.
TEST(VideoProbe, SkipsCoverPicturesAndListsAudioAndSubtitles) {
    const VideoFacts facts = *parseProbeOutput(R"({
        "programs": [],
        "streams": [
            {"index": 0, "codec_name": "mjpeg", "codec_type": "video", "width": 300, "height": 300,
             "r_frame_rate": "90000/1", "avg_frame_rate": "0/0", "disposition": {"attached_pic": 1}},
            {"index": 1, "codec_name": "h264", "codec_type": "video", "width": 1280, "height": 720,
             "sample_aspect_ratio": "1:1", "r_frame_rate": "25/1", "avg_frame_rate": "25/1",
             "start_time": "0.040000", "disposition": {"attached_pic": 0}},
            {"index": 2, "codec_name": "aac", "codec_type": "audio", "r_frame_rate": "0/0"},
            {"index": 3, "codec_name": "subrip", "codec_type": "subtitle"}
        ],
        "format": {"start_time": "0.000000", "duration": "10.040000"}
    })");
    // Stream 0 is of type video too, but its attached_pic flag marks a cover. The number is
    // ffprobe's index, not a count of video streams.
    EXPECT_EQ(facts.videoStream, 1);
    EXPECT_EQ(facts.width, 1280);
    EXPECT_EQ(facts.height, 720);
    EXPECT_FALSE(facts.variableRate());
    EXPECT_EQ(facts.outputRate().text(), "25/1");
    // The stream starts at 0.04 s and the file at 0, so the picture comes 0.04 s late.
    EXPECT_NEAR(facts.videoDelay, 0.04, 1e-9);
    // No count in the header: estimated from the duration after the delay.
    EXPECT_NEAR(facts.duration, 10.0, 1e-9);
    // 10.04 s less the delay of 0.04 s leaves 10 s, at 25 frames a second 250. An estimate like
    // this must not be reported as exact.
    EXPECT_EQ(facts.frameCount, 250);
    EXPECT_FALSE(facts.frameCountExact);
    // Two, not three: the cover picture is not listed as a stream to copy.
    ASSERT_EQ(facts.otherStreams.size(), 2u);
    EXPECT_EQ(facts.otherStreams[0].index, 2);
    EXPECT_EQ(facts.otherStreams[0].type, "audio");
    EXPECT_EQ(facts.otherStreams[1].codec, "subrip");
}

TEST(VideoProbe, AProgramsStreamsAreListedOnce) {
    // A transport stream: each stream under its program, then again at the top.
    const std::string listing = R"([
        {"index": 0, "codec_name": "h264", "codec_type": "video", "width": 64, "height": 48, "r_frame_rate": "25/1"},
        {"index": 1, "codec_name": "mp2", "codec_type": "audio"},
        {"index": 2, "codec_name": "mp2", "codec_type": "audio"},
        {"index": 3, "codec_name": "dvb_subtitle", "codec_type": "subtitle"}
    ])";
    // The same listing goes in twice, as ffprobe prints it for a transport stream. A reader that
    // gathered both would list more than three other streams.
    const VideoFacts facts = *parseProbeOutput(R"({"programs": [{"program_id": 1, "streams": )" + listing +
                                               R"(}], "streams": )" + listing + "}");
    EXPECT_EQ(facts.videoStream, 0);
    ASSERT_EQ(facts.otherStreams.size(), 3u);
    EXPECT_EQ(facts.otherStreams[0].index, 1);
    EXPECT_EQ(facts.otherStreams[1].index, 2);
    EXPECT_EQ(facts.otherStreams[2].index, 3);
}

TEST(VideoProbe, TheBitRateIsTheVideosElseTheFilesElseUnknown) {
    struct Case {
        std::string streamRate;  // JSON members, with their trailing comma
        std::string fileRate;
        int64_t expected;
    };
    const Case cases[] = {
        {R"("bit_rate": "5000000",)", R"("bit_rate": "5400000",)", 5000000},
        {"", R"("bit_rate": "5400000",)", 5400000},  // a transport stream's: no stream tells its own
        {"", "", 0},
    };
    for (const Case& c : cases) {
        // The optional members stand in front of fixed ones, so with their trailing comma the JSON
        // stays valid whether they are there or not.
        const std::optional<VideoFacts> facts = parseProbeOutput(
            R"({"streams": [{)" + c.streamRate +
            R"( "index": 0, "codec_type": "video", "width": 720, "height": 576, "r_frame_rate": "25/1"}],)"
            R"( "format": {)" + c.fileRate + R"( "duration": "2.0"}})");
        ASSERT_TRUE(facts.has_value()) << c.streamRate << c.fileRate;
        EXPECT_EQ(facts->bitRate, c.expected) << c.streamRate << c.fileRate;
    }
}

TEST(VideoProbe, AVaryingRateIsWrittenAtItsAverage) {
    const VideoFacts facts = *parseProbeOutput(R"({"streams": [
        {"index": 0, "codec_type": "video", "width": 640, "height": 480, "r_frame_rate": "60/1",
         "avg_frame_rate": "30000/1001", "nb_frames": "300", "duration": "10.01"}]})");
    // The two rates differ, 60/1 against 30000/1001, and that is what makes the rate variable.
    EXPECT_TRUE(facts.variableRate());
    EXPECT_EQ(facts.outputRate().text(), "30000/1001");
    EXPECT_EQ(facts.frameCount, 300);
    // 10.01 s at 30000/1001 also comes to 300 frames, so the number alone does not tell where it
    // came from. This flag shows that nb_frames was used.
    EXPECT_TRUE(facts.frameCountExact);
}

TEST(VideoProbe, AQuarterTurnSwapsTheSides) {
    const VideoFacts facts = *parseProbeOutput(R"({"streams": [
        {"index": 0, "codec_type": "video", "width": 1920, "height": 1080, "sample_aspect_ratio": "4:3",
         "r_frame_rate": "30/1", "avg_frame_rate": "30/1",
         "side_data_list": [{"side_data_type": "Display Matrix", "rotation": -90}], "nb_frames": "9"}]})");
    // Turning by 90 degrees swaps width and height, and the sample shape turns with them: samples
    // 4 wide and 3 high become 3 wide and 4 high.
    EXPECT_EQ(facts.width, 1080);
    EXPECT_EQ(facts.height, 1920);
    EXPECT_EQ(facts.sampleAspect.text(), "3/4");
    EXPECT_EQ(facts.frameCount, 9);
}

TEST(VideoProbe, NoVideoStream) {
    const VideoFacts facts =
        *parseProbeOutput(R"({"streams": [{"index": 0, "codec_type": "audio", "codec_name": "mp3"}]})");
    // Having no video stream is an answer, not a parse failure: the optional holds a value and the
    // index is -1.
    EXPECT_EQ(facts.videoStream, -1);
    EXPECT_EQ(facts.otherStreams.size(), 1u);
}

// Names come through escapes as ffprobe writes them; anything that is not
// whole JSON is refused rather than half read.
TEST(VideoProbe, ReadsEscapesAndRefusesWhatIsNotJson) {
    const VideoFacts facts = *parseProbeOutput(
        R"({"streams": [{"index": 0, "codec_type": "video", "width": 8, "height": 6, "r_frame_rate": "25/1"},
                         {"index": 1, "codec_type": "data", "codec_name": "bin\"\u00e9\\\/\n"}]})");
    ASSERT_EQ(facts.otherStreams.size(), 1u);
    EXPECT_EQ(facts.otherStreams[0].codec, "bin\"\xc3\xa9\\/\n");
    // In turn: nothing, ffprobe's default text form, an object cut short, text after a complete
    // object, an unknown escape, a minus without digits, a missing colon, and valid JSON whose top
    // level is not an object.
    for (const char* bad : {"", "[STREAM]\nindex=0\n[/STREAM]\n", R"({"streams": [)", R"({"streams": []} x)",
                            R"({"a": "\q"})", R"({"a": -})", R"({"a" 1})", "[1, 2]"}) {
        EXPECT_FALSE(parseProbeOutput(bad).has_value()) << bad;
    }
    std::string deep = R"({"streams": )";
    // Forty arrays opened and none closed: the parser has to come back with an empty result from
    // deep nesting too.
    for (int i = 0; i < 40; ++i) deep += "[";
    EXPECT_FALSE(parseProbeOutput(deep).has_value());
}

TEST(VideoProbe, PathsNeverReadAsOptions) {
    // With the file: prefix ffmpeg takes the rest as a file name, so a leading dash starts no
    // option and http: selects no protocol.
    EXPECT_EQ(ffmpegPath("-i.mp4"), "file:-i.mp4");
    EXPECT_EQ(ffmpegPath("http://x.mp4"), "file:http://x.mp4");
}

}  // namespace
}  // namespace vanisk::cli
