// The encoder started before the probe: the self-describing frame pipe gives
// the bytes the raw frames' command gives, the waiting encoder serves only
// the targets its command is for, and what it cannot serve still runs.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "support/video_fixtures.h"
#include "video/frame_encoder.h"
#include "video/frame_pipe_header.h"
#include "video/stream_copy.h"

namespace vanisk::test {
namespace {

// Frames made by ffmpeg's own test source are pushed through FrameEncoder, and the finished file
// is compared byte for byte with a reference: either ffmpeg fed raw frames with everything on its
// command line, or a FrameEncoder started the ordinary way. Before that, two tables check the pipe
// header and the stream choice without running ffmpeg. The waiting encoder is built from a guessed
// target, asked with serves() whether it fits the probed one, and only then moved into a
// FrameEncoder. The last test runs the whole program on a clip whose video starts late.
std::string fileBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Size and frame rate stay the same in all rows, so a difference in the header comes from the
// pixel format or the aspect alone. An aspect of 0:1 and one of 1:1 both give no A field, while
// 4:3 gives A4:3.
TEST(FramePipeHeader, SaysWhatRawFramesAreToldAndNoMore) {
    struct Case {
        const char* pixelFormat;
        cli::Rational aspect;
        const char* header;  // null: the pipe cannot name the format
    };
    const Case cases[] = {
        {"yuv420p", {0, 1}, "YUV4MPEG2 W64 H48 F30000:1001\n"},  // no chroma siting: not "C420"
        {"yuv420p", {1, 1}, "YUV4MPEG2 W64 H48 F30000:1001\n"},  // square pixels go unsaid
        {"yuv422p", {4, 3}, "YUV4MPEG2 W64 H48 F30000:1001 A4:3 C422\n"},
        {"yuv444p", {0, 1}, "YUV4MPEG2 W64 H48 F30000:1001 C444\n"},
        {"yuv420p10le", {0, 1}, "YUV4MPEG2 W64 H48 F30000:1001 C420p10\n"},
        {"yuv422p10le", {0, 1}, "YUV4MPEG2 W64 H48 F30000:1001 C422p10\n"},
        {"yuv444p10le", {64, 45}, "YUV4MPEG2 W64 H48 F30000:1001 A64:45 C444p10\n"},
        {"yuvj420p", {0, 1}, nullptr},  // full range is no format of the pipe's
        {"nv12", {0, 1}, nullptr},
        {"bgra", {0, 1}, nullptr},
    };
    for (const Case& c : cases) {
        const std::optional<std::string> header = cli::yuv4mpegHeader(c.pixelFormat, 64, 48, {30000, 1001}, c.aspect);
        EXPECT_EQ(header.has_value(), c.header != nullptr) << c.pixelFormat;
        // Both sides are checked so that a row whose presence check has just failed neither reads
        // an empty optional nor compares with a null pointer.
        if (header && c.header != nullptr) {
            EXPECT_EQ(*header, c.header) << c.pixelFormat;
        }
    }
}

// The clip has audio 1, subtitle 2 and audio 3. The answer is true when the carried list is what
// one setting per kind would give, in the input's own order and with nothing left over.
TEST(StreamCopy, AllOtherStreamsAreToldByKindOnlyWhereTheChoiceIsAllOfThem) {
    cli::VideoFacts facts;
    facts.otherStreams = {{1, "audio", "aac"}, {2, "subtitle", "mov_text"}, {3, "audio", "ac3"}};
    struct Case {
        std::vector<cli::CarriedStream> streams;
        cli::AudioChoice audio;
        // One such stream makes the answer false even when the carried list itself matches, as the
        // fourth row shows.
        int untyped;
        bool byKind;
    };
    // With Aac, streams 1 and 3 as aac and 2 copied can be told by kind. The last row has the same
    // choice but copies 3, and a single audio setting cannot describe two audio streams treated
    // differently. With None, the list must hold the subtitle alone.
    const Case cases[] = {
        {{{1, "copy"}, {2, "copy"}, {3, "copy"}}, cli::AudioChoice::Copy, 0, true},
        {{{1, "aac"}, {2, "copy"}, {3, "aac"}}, cli::AudioChoice::Aac, 0, true},
        {{{2, "copy"}}, cli::AudioChoice::None, 0, true},
        {{{1, "copy"}, {2, "copy"}, {3, "copy"}}, cli::AudioChoice::Copy, 1, false},  // a stream of no kind
        {{{1, "copy"}, {3, "copy"}}, cli::AudioChoice::Copy, 0, false},               // one left out
        {{{1, "copy"}, {2, "srt"}, {3, "copy"}}, cli::AudioChoice::Copy, 0, false},   // one converted
        {{{1, "copy"}, {3, "copy"}, {2, "copy"}}, cli::AudioChoice::Copy, 0, false},  // another order
        {{{1, "aac"}, {2, "copy"}, {3, "copy"}}, cli::AudioChoice::Aac, 0, false},
    };
    // The rows carry no name, so the index is what a failure prints. The facts are shared by the
    // rows, and the untyped count is set anew for each.
    for (std::size_t at = 0; at < std::size(cases); ++at) {
        facts.untypedStreams = cases[at].untyped;
        EXPECT_EQ(cli::carriesAllOtherStreams(cases[at].streams, facts, cases[at].audio), cases[at].byKind) << at;
    }
}

// Raw frames of a test picture in `pixelFormat`, as ffmpeg converts them.
std::string testFrames(const std::string& pixelFormat, int frames) {
    // The rawvideo output has no header or padding between frames, so the captured text is the
    // frames laid end to end, which is what encodeFrames cuts up again.
    const CommandResult result =
        runProgram({"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-f", "lavfi", "-i",
                    "testsrc2=size=64x48:rate=25", "-frames:v", std::to_string(frames), "-f", "rawvideo", "-pix_fmt",
                    pixelFormat, "pipe:1"});
    // A throw, because gtest's ASSERT macros can be used only in functions that return void.
    if (result.status != 0) throw std::runtime_error("ffmpeg made no frames: " + result.err);
    return result.out;
}

// Cuts the buffer into frames of frameBytes, writes them in order and finishes the encoder. An
// incomplete frame at the end is not written. frameBytes must not be zero, or the loop would not
// advance.
void encodeFrames(cli::FrameEncoder& encoder, const std::string& frames, std::size_t frameBytes) {
    // Whole 32-bit words, rounded up so that a frame size that is no multiple of four still fits.
    // A 64x48 yuv420p frame is 4608 bytes, so 1152 words.
    std::vector<uint32_t> frame((frameBytes + 3) / 4);
    for (std::size_t at = 0; at + frameBytes <= frames.size(); at += frameBytes) {
        std::memcpy(frame.data(), frames.data() + at, frameBytes);
        encoder.write(frame.data());
    }
    // After the last frame and before the callers read the output, since the file is not complete
    // until the encoder has ended.
    encoder.finish();
}

// ffmpeg given the frames raw, with everything on its command line.
void encodeRaw(const std::vector<std::string>& command, const std::string& frames) {
    // The ASSERTs below leave this helper but not the test that called it. The caller notices a
    // failed reference by its size.
    cli::ChildProcess process(command, cli::ChildInput::Pipe, cli::ChildOutput::Null);
    ASSERT_TRUE(cli::writeFully(process.inputDescriptor(), frames.data(), frames.size()));
    // Closing the pipe is the end of input for ffmpeg. Waiting first would hang, as ffmpeg would
    // still be waiting for more frames.
    process.closeInput();
    ASSERT_TRUE(process.wait()) << process.lastErrorLine();
}

TEST(EarlyEncoder, TheSelfDescribingPipeWritesTheBytesOfRawFrames) {
    SKIP_WITHOUT_FFMPEG();
    TempFolder folder;
    struct Case {
        const char* pixelFormat;
        const char* matrix;
        const char* range;
        const char* primaries;
        const char* transfer;
        cli::Rational aspect;
        const char* fieldOrder;
    };
    // The rows range from nothing known to everything tagged, and cover 8 and 10 bits, three
    // chroma layouts, square and wide pixels, and one interlaced clip with the top field first.
    const Case cases[] = {
        {"yuv420p", "unknown", "unknown", "unknown", "unknown", {0, 1}, "progressive"},
        {"yuv420p10le", "bt709", "tv", "bt709", "bt709", {1, 1}, "progressive"},
        {"yuv444p", "bt2020nc", "pc", "bt2020", "smpte2084", {4, 3}, "progressive"},
        {"yuv422p", "smpte170m", "tv", "unknown", "unknown", {0, 1}, "tt"},
    };
    const cli::FfmpegTools tools = cli::findFfmpegTools();
    cli::EncoderOptions options;
    options.preset = "ultrafast";
    for (const Case& c : cases) {
        const std::string frames = testFrames(c.pixelFormat, 5);
        // The frame rate keeps its default here while the raw command names 25/1, so equal bytes
        // depend on that default being 25 frames a second.
        cli::EncodeTarget target;
        target.path = folder.file("described.mp4");
        target.displayName = target.path;
        target.width = 64;
        target.height = 48;
        target.sampleAspect = c.aspect;
        target.yuvInput = cli::yuvFormatFor(c.pixelFormat, c.matrix, c.range);
        // Fatal, because the format is dereferenced below to work out the frame size.
        ASSERT_TRUE(target.yuvInput.has_value()) << c.pixelFormat;
        target.sourcePixelFormat = c.pixelFormat;
        target.colourMatrix = c.matrix;
        target.colourRange = c.range;
        target.colourPrimaries = c.primaries;
        target.colourTransfer = c.transfer;
        target.fieldOrder = c.fieldOrder;
        {
            // The inner block destroys the encoder before its file is read.
            cli::FrameEncoder encoder(tools, options, target);
            encodeFrames(encoder, frames, cli::yuvFrameBytes(*target.yuvInput, 64, 48));
        }
        // The reference command. The options above set just the preset, so libx264 and crf 18 here
        // mirror the encoder's defaults. Whoever changes those defaults, or an option that affects
        // the bytes, has to change this list too.
        std::vector<std::string> raw{"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-f",
                                     "rawvideo", "-pix_fmt", c.pixelFormat, "-s", "64x48", "-framerate", "25/1",
                                     "-i", "pipe:0", "-map", "0:v:0", "-c:v", "libx264", "-crf", "18", "-preset",
                                     "ultrafast", "-pix_fmt", c.pixelFormat};
        const bool interlaced = std::string(c.fieldOrder) == "tt";
        // Raw frames say nothing about fields, so the filter marks them, the flags turn on
        // interlaced coding and the field order is written to the stream.
        if (interlaced) raw.insert(raw.end(), {"-vf", "setfield=tff", "-flags", "+ildct+ilme", "-field_order", "tt"});
        const std::pair<const char*, const char*> tags[] = {{"-colorspace", c.matrix},
                                                            {"-color_range", c.range},
                                                            {"-color_primaries", c.primaries},
                                                            {"-color_trc", c.transfer}};
        for (const auto& [option, value] : tags) {
            // An unknown value is left off the command, not passed as a tag.
            if (std::string(value) != "unknown") raw.insert(raw.end(), {option, value});
        }
        // The option takes the shape of the whole picture, not of a pixel, so the pixel aspect is
        // multiplied by the frame size. For 4:3 pixels it is 64*4 to 48*3, that is 256:144. Square
        // or unset aspects are left out.
        if (c.aspect.numerator != c.aspect.denominator && c.aspect.valid()) {
            raw.insert(raw.end(), {"-aspect", std::to_string(64 * c.aspect.numerator) + ":" +
                                                  std::to_string(48 * c.aspect.denominator)});
        }
        // Passthrough keeps ffmpeg from dropping or repeating frames, and the file: prefix keeps a
        // colon in the path from being read as a protocol.
        raw.insert(raw.end(), {"-fps_mode", "passthrough", "file:" + folder.file("raw.mp4")});
        encodeRaw(raw, frames);
        const std::string expected = fileBytes(folder.file("raw.mp4"));
        // A file that cannot be opened reads as an empty string, so two failed encodes would
        // compare equal without this.
        EXPECT_GT(expected.size(), 1000u);
        // Compared inside EXPECT_TRUE so that a mismatch does not print two binary files.
        EXPECT_TRUE(fileBytes(folder.file("described.mp4")) == expected) << c.pixelFormat << " " << c.matrix;
    }
}

// A target as the run builds it for a clip with other streams; the guess the
// run starts an encoder for leaves out what the probe tells.
cli::EncodeTarget clipTarget(const std::string& input, const std::string& output) {
    cli::EncodeTarget target;
    target.path = output;
    target.displayName = output;
    // A guess like the rest: another pixel format can still be served, because the pipe names it.
    target.yuvInput = cli::yuvFormatFor("yuv420p", "bt709", "tv");
    target.streamSource = input;
    // The streams are asked for by kind, as their indexes are not known before a probe.
    target.allOtherStreams = true;
    return target;
}

TEST(EarlyEncoder, AWaitingEncoderServesOnlyTheTargetsItsCommandIsFor) {
    SKIP_WITHOUT_FFMPEG();
    TempFolder folder;
    makeClip(folder.file("in.mp4"), 4, "64x48", true);
    const cli::FfmpegTools tools = cli::findFfmpegTools();
    const cli::EncoderOptions options;
    const cli::EncodeTarget guess = clipTarget(folder.file("in.mp4"), folder.file("out.mp4"));
    // This encoder gets no frames; the test just asks which targets it would accept.
    const cli::WaitingEncoder waiting(tools, options, guess);

    // Differs from the guess in size, rate, pixel shape, pixel format and colour, yet keeps the
    // paths and the stream choice that the command was built with.
    cli::EncodeTarget probed = guess;
    probed.width = 1920;
    probed.height = 1080;
    probed.frameRate = {30000, 1001};
    probed.sampleAspect = {4, 3};
    probed.yuvInput = cli::yuvFormatFor("yuv422p10le", "bt2020nc", "pc");
    probed.colourMatrix = "bt2020nc";
    probed.colourPrimaries = "bt2020";
    EXPECT_TRUE(waiting.serves(options, probed));  // all of it comes on the pipe

    struct Case {
        const char* why;
        // A plain function pointer is enough, since the lambdas below capture nothing.
        void (*change)(cli::EncodeTarget&);
    };
    const Case cases[] = {
        {"a start delay", [](cli::EncodeTarget& t) { t.videoDelay = 0.2; }},
        {"fields", [](cli::EncodeTarget& t) { t.fieldOrder = "tt"; }},
        {"full-range yuvj", [](cli::EncodeTarget& t) { t.yuvInput = cli::yuvFormatFor("yuvj420p", "bt709", "pc"); }},
        {"BGRA frames", [](cli::EncodeTarget& t) { t.yuvInput.reset(); }},
        {"streams one by one", [](cli::EncodeTarget& t) {
             t.allOtherStreams = false;
             t.streams = {{1, "copy"}};
         }},
        {"audio converted", [](cli::EncodeTarget& t) { t.otherAudioCodec = "aac"; }},
        {"another output", [](cli::EncodeTarget& t) { t.path += ".mkv"; }},
    };
    for (const Case& c : cases) {
        // A fresh copy for each row, so that a refusal comes from that row's change and not from
        // an earlier one.
        cli::EncodeTarget target = probed;
        c.change(target);
        EXPECT_FALSE(waiting.serves(options, target)) << c.why;
    }
    // The options have to match as well: crf is on the command line and cannot be changed once
    // ffmpeg has started.
    cli::EncoderOptions other = options;
    other.crf = 20;
    EXPECT_FALSE(waiting.serves(other, probed));
}

// Both encoders write the same path, because another output would make serves() refuse. The late
// one therefore runs first, and its bytes are held in memory before the early one replaces the
// file.
TEST(EarlyEncoder, TheWaitingEncoderWritesWhatALateOneWrites) {
    SKIP_WITHOUT_FFMPEG();
    TempFolder folder;
    makeClip(folder.file("in.mp4"), 5, "64x48", true);
    // A title is added by stream copy, so that the test can see the container's metadata carried
    // over too.
    runFfmpeg({"-i", "file:" + folder.file("in.mp4"), "-c", "copy", "-metadata", "title=kept",
               "file:" + folder.file("titled.mp4")});
    const cli::FfmpegTools tools = cli::findFfmpegTools();
    cli::EncoderOptions options;
    options.preset = "ultrafast";
    const cli::EncodeTarget guess = clipTarget(folder.file("titled.mp4"), folder.file("out.mp4"));
    cli::EncodeTarget target = guess;
    target.width = 64;
    target.height = 48;
    target.colourMatrix = "bt709";
    target.colourRange = "tv";
    // The list is filled as after a probe, but allOtherStreams stays true from the guess, so the
    // waiting encoder's command still fits.
    target.streams = {{1, "copy"}};
    const std::string frames = testFrames("yuv420p", 5);
    const std::size_t frameBytes = cli::yuvFrameBytes(*target.yuvInput, 64, 48);
    {
        cli::FrameEncoder late(tools, options, target);
        encodeFrames(late, frames, frameBytes);
    }
    const std::string expected = fileBytes(folder.file("out.mp4"));
    cli::WaitingEncoder waiting(tools, options, guess);
    // Asked before the move below, after which the waiting object must not be used.
    ASSERT_TRUE(waiting.serves(options, target));
    {
        cli::FrameEncoder early(std::move(waiting), options, target);
        encodeFrames(early, frames, frameBytes);
    }
    EXPECT_TRUE(fileBytes(folder.file("out.mp4")) == expected);
    // Equal bytes alone would also hold if both encoders lost the audio, the colour tag or the
    // title, so the output is checked for each.
    const cli::VideoFacts out = probe(folder.file("out.mp4"));
    ASSERT_EQ(out.otherStreams.size(), 1u);
    EXPECT_EQ(out.otherStreams[0].codec, "aac");
    EXPECT_EQ(out.colourMatrix, "bt709");
    const CommandResult title = runProgram({"ffprobe", "-v", "error", "-show_entries", "format_tags=title", "-of",
                                            "csv=p=0", "file:" + folder.file("out.mp4")});
    EXPECT_EQ(title.out, "kept\n");
}

// A video that starts after the audio needs an encoder told so: the waiting
// one is dropped, and the run keeps the delay and the audio.
TEST(EarlyEncoder, AVideoThatStartsLateKeepsItsDelay) {
    SKIP_WITHOUT_FFMPEG();
    TempFolder folder;
    const std::string logo = writeLogoSet(folder);
    makeClip(folder.file("in.mp4"), 10, "64x48", true);
    // The clip is read twice, the second time shifted by 0.2 s. Taking the video from the shifted
    // input and the audio from the other makes the video start 0.2 s after the sound.
    runFfmpeg({"-i", "file:" + folder.file("in.mp4"), "-itsoffset", "0.2", "-i", "file:" + folder.file("in.mp4"),
               "-map", "1:v", "-map", "0:a", "-c", "copy", "file:" + folder.file("late.mp4")});
    const cli::VideoFacts in = probe(folder.file("late.mp4"));
    // Fatal, since a clip without the delay would prove nothing about keeping it.
    ASSERT_NEAR(in.videoDelay, 0.2, 0.001);
    const CommandResult result = runVanisk({"run", "--quiet", "--logo", logo, "--x", "20", "--y", "10",
                                            folder.file("late.mp4"), folder.file("out.mp4")});
    ASSERT_EQ(result.status, 0) << result.err;
    const cli::VideoFacts out = probe(folder.file("out.mp4"));
    // Compared with the delay measured in the input, not with 0.2, so the clip's own rounding does
    // not count against the run.
    EXPECT_NEAR(out.videoDelay, in.videoDelay, 0.001);
    EXPECT_EQ(countFrames(folder.file("out.mp4")), 10);
    ASSERT_EQ(out.otherStreams.size(), 1u);
    EXPECT_EQ(out.otherStreams[0].type, "audio");
}

}  // namespace
}  // namespace vanisk::test
