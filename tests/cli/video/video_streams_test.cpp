// The streams beside the video: a TV recording's program, subtitles the
// output's container takes in another form, attachments, and the audio.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "cli/video/recording_fixtures.h"

namespace vanisk::test {
namespace {

// Runs the vanisk command on small clips built in a temporary folder and checks what becomes of
// the streams beside the video. The usual path is to write a logo set for --logo, let ffmpeg build
// the input, run the command, then compare the output's stream list with the expected codecs in
// order. What the command prints on stderr is checked too, because a stream that is dropped,
// converted or refused must be named there. Stream numbers in those messages count from zero
// across the whole input, so they depend on the order in which a test's input was put together.
TEST(VideoStreams, ATransportStreamsProgramIsCopiedOnce) {
    SKIP_WITHOUT_FFMPEG();
    TempFolder folder;
    const std::string logo = writeLogoSet(folder);
    makeTransportStream(folder.path(), folder.file("in.ts"), 10);
    // The order matters as well as the content: the subtitle is the fourth entry, which is the
    // "stream 3" of the MP4 note below. A stream taken twice would make a list longer than these
    // four.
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
            // If the note is missing, at is npos and at + 1 wraps to 0, so the next check merely
            // searches the whole text again and passes; this line is the one that reports the
            // failure.
            EXPECT_NE(at, std::string::npos) << result.err;
            EXPECT_EQ(result.err.find(c.note, at + 1), std::string::npos) << result.err;
        }
    }
}

// A clip with a text subtitle of this codec ("srt", "mov_text") beside
// its audio, in the container `path` names.
void makeSubtitledClip(const TempFolder& folder, const std::string& path, const std::string& codec) {
    // The working files have fixed names, so a second call in the same folder writes to them
    // again; callers must give each clip its own path.
    makeClip(folder.file("plain.mkv"), 10, "64x48", true);
    // One SubRip cue: its number, its time range, its text, and the blank line that ends it.
    const std::string srt = "1\n00:00:00,000 --> 00:00:00,300\nhello\n\n";
    writeFile(folder.file("text.srt"), std::vector<uint8_t>(srt.begin(), srt.end()));
    // Mapping all of input 0 before input 1 puts the video at 0, the audio at 1 and the subtitle
    // at 2, the number the notes below quote. The later -c:s overrides -c copy for the subtitle
    // alone.
    runFfmpeg({"-i", "file:" + folder.file("plain.mkv"), "-i", "file:" + folder.file("text.srt"), "-map", "0", "-map",
               "1", "-c", "copy", "-c:s", codec, "file:" + path});
}

TEST(VideoStreams, TextSubtitlesTakeTheContainersOwnForm) {
    SKIP_WITHOUT_FFMPEG();
    TempFolder folder;
    const std::string logo = writeLogoSet(folder);
    makeSubtitledClip(folder, folder.file("subrip.mkv"), "srt");
    makeSubtitledClip(folder, folder.file("mov_text.mp4"), "mov_text");
    struct Case {
        const char* input;
        const char* output;
        const char* subtitle;  // the codec of the output's subtitle stream
        const char* note;      // what stderr says, or null
    };
    // Each source form goes once to its own container, where it is kept without a note, and once
    // to the other, where it is converted. The third case says "srt" in its note but "subrip" in
    // the listing: the first is ffmpeg's encoder name, the second the codec's.
    const Case cases[] = {
        {"subrip.mkv", "out.mkv", "subrip", nullptr},
        {"subrip.mkv", "out.mp4", "mov_text", "the subtitle stream 2 (subrip) as it is; it is written as mov_text"},
        {"mov_text.mp4", "out.mkv", "subrip", "the subtitle stream 2 (mov_text) as it is; it is written as srt"},
        {"mov_text.mp4", "copy.mp4", "mov_text", nullptr},
    };
    for (const Case& c : cases) {
        const CommandResult result = runVanisk({"run", "--logo", logo, folder.file(c.input), folder.file(c.output)});
        ASSERT_EQ(result.status, 0) << c.input << " " << c.output << ": " << result.err;
        EXPECT_EQ(listStreams(folder.file(c.output)),
                  (std::vector<std::string>{"video h264", "audio aac", std::string("subtitle ") + c.subtitle}))
            << c.input << " " << c.output;
        if (c.note != nullptr) {
            EXPECT_NE(result.err.find(c.note), std::string::npos) << result.err;
        } else {
            EXPECT_EQ(result.err.find("note:"), std::string::npos) << result.err;
        }
        // out.mkv serves two cases, so it is removed to keep a later listing from reading an
        // earlier run's file.
        std::remove(folder.file(c.output).c_str());
    }
    // The text itself comes through.
    ASSERT_EQ(runVanisk({"run", "--logo", logo, folder.file("mov_text.mp4"), folder.file("again.mkv")}).status, 0);
    // Writes the first subtitle stream as SRT to stdout, so the text can be searched without
    // another file.
    const CommandResult text = runProgram({"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-i",
                                           "file:" + folder.file("again.mkv"), "-map", "0:s:0", "-f", "srt", "pipe:1"});
    EXPECT_NE(text.out.find("hello"), std::string::npos) << text.out;
}

// A name ffmpeg chooses no video container by (an unknown extension, an
// audio format's) is what the message blames, not one of the streams.
TEST(VideoStreams, ANameWithoutAVideoContainerIsSaidSo) {
    SKIP_WITHOUT_FFMPEG();
    TempFolder folder;
    const std::string logo = writeLogoSet(folder);
    makeSubtitledClip(folder, folder.file("in.mkv"), "srt");
    for (const char* name : {"out.xyz", "out.wav"}) {
        const std::string output = folder.file(name);
        const CommandResult result = runVanisk({"run", "--logo", logo, folder.file("in.mkv"), output});
        EXPECT_EQ(result.status, 1) << name;
        // The whole of stderr is compared, so an added note about the subtitle or audio stream
        // would fail here.
        EXPECT_EQ(result.err, "vanisk: " + output +
                                  ": ffmpeg knows no video container for this name; end it in .mp4, .mkv, .mov or "
                                  "another extension ffmpeg writes\n");
        EXPECT_FALSE(std::filesystem::exists(output)) << name;
    }
}

TEST(VideoStreams, AttachmentsGoWhereTheContainerHoldsThem) {
    SKIP_WITHOUT_FFMPEG();
    TempFolder folder;
    const std::string logo = writeLogoSet(folder);
    makeClip(folder.file("plain.mkv"), 10, "64x48", true);
    // A font as subtitles use it; any bytes do for the container.
    writeFile(folder.file("font.ttf"), std::vector<uint8_t>(600, 0x5a));
    // Matroska wants a mimetype for each attachment, and ffmpeg tells the font's codec by it,
    // which gives "attachment ttf" in the listings.
    runFfmpeg({"-i", "file:" + folder.file("plain.mkv"), "-map", "0", "-c", "copy", "-attach",
               "file:" + folder.file("font.ttf"), "-metadata:s:t", "mimetype=application/x-truetype-font",
               "file:" + folder.file("in.mkv")});
    ASSERT_EQ(listStreams(folder.file("in.mkv")),
              (std::vector<std::string>{"video h264", "audio aac", "attachment ttf"}));

    const CommandResult kept = runVanisk({"run", "--logo", logo, folder.file("in.mkv"), folder.file("out.mkv")});
    ASSERT_EQ(kept.status, 0) << kept.err;
    EXPECT_EQ(listStreams(folder.file("out.mkv")),
              (std::vector<std::string>{"video h264", "audio aac", "attachment ttf"}));
    // -dump_attachment is an input option and must stand before its -i. The call names no output
    // file, so the check rests on the dumped bytes, not on the exit status.
    const CommandResult dumped = runProgram({"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y",
                                             "-dump_attachment:t:0", "file:" + folder.file("dumped.ttf"), "-i",
                                             "file:" + folder.file("out.mkv")});
    EXPECT_EQ(readFile(folder.file("dumped.ttf")), readFile(folder.file("font.ttf")));

    const CommandResult left = runVanisk({"run", "--logo", logo, folder.file("in.mkv"), folder.file("out.mp4")});
    ASSERT_EQ(left.status, 0) << left.err;
    // Unlike audio that does not fit, an attachment that does not fit leaves the run successful,
    // with only this note.
    EXPECT_NE(left.err.find("out.mp4 cannot hold the attachment stream 2 (ttf); it is left out"), std::string::npos)
        << left.err;
    EXPECT_EQ(listStreams(folder.file("out.mp4")), (std::vector<std::string>{"video h264", "audio aac"}));
}

TEST(VideoStreams, AudioTheContainerCannotHoldIsAnErrorUnlessConverted) {
    SKIP_WITHOUT_FFMPEG();
    TempFolder folder;
    const std::string logo = writeLogoSet(folder);
    // The sine source has no end of its own, so -t bounds it: 10 frames at 25 a second are 0.4
    // seconds.
    runFfmpeg({"-f", "lavfi", "-i", "testsrc2=size=64x48:rate=25", "-f", "lavfi", "-i", "sine", "-t", "0.4",
               "-frames:v", "10", "-c:v", "libx264", "-c:a", "pcm_s16le", "file:" + folder.file("in.mkv")});
    const CommandResult refused = runVanisk({"run", "--logo", logo, folder.file("in.mkv"), folder.file("out.mp4")});
    EXPECT_NE(refused.status, 0);
    EXPECT_NE(refused.err.find("cannot hold the audio stream 1 (pcm_s16le)"), std::string::npos) << refused.err;
    EXPECT_NE(refused.err.find("--audio aac"), std::string::npos) << refused.err;
    // The refused run must leave nothing in the folder, neither out.mp4 nor a partial file under
    // another name; the two bitmaps are the logo set.
    EXPECT_EQ(folderEntries(folder.path()), (std::vector<std::string>{"in.mkv", "logo0.bmp", "logo2.bmp"}));

    struct Case {
        const char* choice;
        std::vector<std::string> streams;
    };
    const Case cases[] = {
        {"aac", {"video h264", "audio aac"}},
        {"none", {"video h264"}},
    };
    for (const Case& c : cases) {
        const std::string output = folder.file(std::string("out-") + c.choice + ".mp4");
        const CommandResult result = runVanisk({"run", "--logo", logo, "--audio", c.choice, folder.file("in.mkv"), output});
        ASSERT_EQ(result.status, 0) << c.choice << ": " << result.err;
        EXPECT_EQ(listStreams(output), c.streams) << c.choice;
    }
    // Matroska holds PCM, so the same audio that MP4 refused passes through unchanged.
    const CommandResult copied =
        runVanisk({"run", "--logo", logo, "--audio", "copy", folder.file("in.mkv"), folder.file("out.mkv")});
    ASSERT_EQ(copied.status, 0) << copied.err;
    EXPECT_EQ(listStreams(folder.file("out.mkv")), (std::vector<std::string>{"video h264", "audio pcm_s16le"}));
    const CommandResult wrong = runVanisk({"run", "--logo", logo, "--audio", "mp3", folder.file("in.mkv"), folder.file("x.mkv")});
    // A bad option value exits with 2, apart from the 1 given for an output name without a video
    // container.
    EXPECT_EQ(wrong.status, 2);
    EXPECT_NE(wrong.err.find("--audio: 'mp3' is not one of copy, aac, none"), std::string::npos) << wrong.err;
}

}  // namespace
}  // namespace vanisk::test
