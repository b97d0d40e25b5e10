// Reading ffprobe's answer: the stream that is filtered, its rate, its
// length and the streams copied beside it.
#include <gtest/gtest.h>

#include "video/video_probe.h"

namespace vanisk::cli {
namespace {

TEST(VideoProbe, SkipsCoverPicturesAndListsAudioAndSubtitles) {
    const VideoFacts facts = parseProbeOutput(
        "[STREAM]\nindex=0\ncodec_name=mjpeg\ncodec_type=video\nwidth=300\nheight=300\nr_frame_rate=90000/1\n"
        "avg_frame_rate=0/0\nDISPOSITION:attached_pic=1\n[/STREAM]\n"
        "[STREAM]\nindex=1\ncodec_name=h264\ncodec_type=video\nwidth=1280\nheight=720\nsample_aspect_ratio=1:1\n"
        "r_frame_rate=25/1\navg_frame_rate=25/1\nstart_time=0.040000\nduration=N/A\nnb_frames=N/A\n"
        "DISPOSITION:attached_pic=0\n[/STREAM]\n"
        "[STREAM]\nindex=2\ncodec_name=aac\ncodec_type=audio\nr_frame_rate=0/0\n[/STREAM]\n"
        "[STREAM]\nindex=3\ncodec_name=subrip\ncodec_type=subtitle\n[/STREAM]\n"
        "[FORMAT]\nstart_time=0.000000\nduration=10.040000\n[/FORMAT]\n");
    EXPECT_EQ(facts.videoStream, 1);
    EXPECT_EQ(facts.width, 1280);
    EXPECT_EQ(facts.height, 720);
    EXPECT_FALSE(facts.variableRate());
    EXPECT_EQ(facts.outputRate().text(), "25/1");
    EXPECT_NEAR(facts.videoDelay, 0.04, 1e-9);
    // No count in the header: estimated from the duration after the delay.
    EXPECT_NEAR(facts.duration, 10.0, 1e-9);
    EXPECT_EQ(facts.frameCount, 250);
    EXPECT_FALSE(facts.frameCountExact);
    ASSERT_EQ(facts.otherStreams.size(), 2u);
    EXPECT_EQ(facts.otherStreams[0].index, 2);
    EXPECT_EQ(facts.otherStreams[0].type, "audio");
    EXPECT_EQ(facts.otherStreams[1].codec, "subrip");
}

TEST(VideoProbe, AProgramsStreamsAreListedOnce) {
    // A transport stream: each stream under its program, then again at the top.
    const std::string listing =
        "[STREAM]\nindex=0\ncodec_name=h264\ncodec_type=video\nwidth=64\nheight=48\nr_frame_rate=25/1\n[/STREAM]\n"
        "[STREAM]\nindex=1\ncodec_name=mp2\ncodec_type=audio\n[/STREAM]\n"
        "[STREAM]\nindex=2\ncodec_name=mp2\ncodec_type=audio\n[/STREAM]\n"
        "[STREAM]\nindex=3\ncodec_name=dvb_subtitle\ncodec_type=subtitle\n[/STREAM]\n";
    const VideoFacts facts = parseProbeOutput("[PROGRAM]\n" + listing + "[/PROGRAM]\n" + listing);
    EXPECT_EQ(facts.videoStream, 0);
    ASSERT_EQ(facts.otherStreams.size(), 3u);
    EXPECT_EQ(facts.otherStreams[0].index, 1);
    EXPECT_EQ(facts.otherStreams[1].index, 2);
    EXPECT_EQ(facts.otherStreams[2].index, 3);
}

TEST(VideoProbe, TheBitRateIsTheVideosElseTheFilesElseUnknown) {
    const std::string video = "[STREAM]\nindex=0\ncodec_type=video\nwidth=720\nheight=576\nr_frame_rate=25/1\n";
    struct Case {
        std::string streamRate;
        std::string fileRate;
        int64_t expected;
    };
    const Case cases[] = {
        {"bit_rate=5000000\n", "bit_rate=5400000\n", 5000000},
        {"bit_rate=N/A\n", "bit_rate=5400000\n", 5400000},  // a transport stream's
        {"bit_rate=N/A\n", "bit_rate=N/A\n", 0},
        {"", "", 0},
    };
    for (const Case& c : cases) {
        const VideoFacts facts =
            parseProbeOutput(video + c.streamRate + "[/STREAM]\n[FORMAT]\n" + c.fileRate + "[/FORMAT]\n");
        EXPECT_EQ(facts.bitRate, c.expected) << c.streamRate << c.fileRate;
    }
}

TEST(VideoProbe, AVaryingRateIsWrittenAtItsAverage) {
    const VideoFacts facts = parseProbeOutput(
        "[STREAM]\nindex=0\ncodec_type=video\nwidth=640\nheight=480\nr_frame_rate=60/1\n"
        "avg_frame_rate=30000/1001\nnb_frames=300\nduration=10.01\n[/STREAM]\n");
    EXPECT_TRUE(facts.variableRate());
    EXPECT_EQ(facts.outputRate().text(), "30000/1001");
    EXPECT_EQ(facts.frameCount, 300);
    EXPECT_TRUE(facts.frameCountExact);
}

TEST(VideoProbe, AQuarterTurnSwapsTheSides) {
    const VideoFacts facts = parseProbeOutput(
        "[STREAM]\nindex=0\ncodec_type=video\nwidth=1920\nheight=1080\nsample_aspect_ratio=4:3\n"
        "r_frame_rate=30/1\navg_frame_rate=30/1\n[SIDE_DATA]\nrotation=-90\n[/SIDE_DATA]\nnb_frames=9\n[/STREAM]\n");
    EXPECT_EQ(facts.width, 1080);
    EXPECT_EQ(facts.height, 1920);
    EXPECT_EQ(facts.sampleAspect.text(), "3/4");
    // Keys after the nested section still belong to the stream.
    EXPECT_EQ(facts.frameCount, 9);
}

TEST(VideoProbe, NoVideoStream) {
    const VideoFacts facts = parseProbeOutput("[STREAM]\nindex=0\ncodec_type=audio\ncodec_name=mp3\n[/STREAM]\n");
    EXPECT_EQ(facts.videoStream, -1);
    EXPECT_EQ(facts.otherStreams.size(), 1u);
}

TEST(VideoProbe, PathsNeverReadAsOptions) {
    EXPECT_EQ(ffmpegPath("-i.mp4"), "file:-i.mp4");
    EXPECT_EQ(ffmpegPath("http://x.mp4"), "file:http://x.mp4");
}

}  // namespace
}  // namespace vanisk::cli
