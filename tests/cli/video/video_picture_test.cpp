// What the output keeps of the source's picture: its field order, its
// pixel format (10-bit, 4:4:4) and, outside the logo's rectangle, its very
// samples whatever the colours are tagged with.
#include <gtest/gtest.h>

#include <cstring>

#include "cli/video/recording_fixtures.h"
#include "video/rectangle_frames.h"

namespace vanisk::test {
namespace {

// Makes small clips with ffmpeg, runs vanisk on them and compares what ffprobe and ffmpeg read
// from the output with what they read from the input. streamField reads one property of the first
// video stream as text, and its two users compare field order and pixel format with it. The last
// test goes down to the samples: decodeAs turns both files into raw bytes, and a map of the crop
// sorts each byte into inside or outside. A comparison means something only when the input clip
// really has the property under test, so the tests check the input first where it could come out
// otherwise.
std::string streamField(const std::string& path, const std::string& field) {
    const CommandResult result = runProgram({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                                             "stream=" + field, "-of", "csv=p=0", "file:" + path});
    // The first line: a transport stream lists its program's streams again.
    std::string value = result.out.substr(0, result.out.find('\n'));
    while (!value.empty() && value.back() == ',') value.pop_back();
    // The csv writer can end a line with a separator, which the loop above strips so that two
    // values compare equal. The result is empty when ffprobe printed nothing, so a caller that
    // compares two results has to rule that out.
    return value;
}

TEST(VideoPicture, InterlacedVideoKeepsItsFieldOrder) {
    SKIP_WITHOUT_FFMPEG();
    TempFolder folder;
    const std::string logo = writeLogoSet(folder);
    struct Case {
        const char* setfield;
        const char* container;
        std::vector<std::string> options;
    };
    // The .ts cases have both orders, so an order fixed in the code instead of read from the
    // source would fail one of them.
    const Case cases[] = {
        {"tff", ".mkv", {}},
        {"bff", ".mp4", {}},
        {"tff", ".mkv", {"--codec", "ffv1"}},  // the full-frame path, another encoder
        // MPEG-TS reads the order from x264's stream, not from the container.
        {"bff", ".ts", {}},
        {"tff", ".ts", {}},
        {"bff", ".ts", {"--codec", "mpeg2video"}},
    };
    for (const Case& c : cases) {
        const std::string input = folder.file(std::string("in-") + c.setfield + c.container);
        // setfield only marks the frames with an order. The ildct and ilme flags make x264 code
        // them as interlaced, without which the stream would be read as progressive.
        makeClip(input, 6, "64x48", false,
                 {"-vf", std::string("setfield=") + c.setfield, "-flags", "+ildct+ilme", "-c:v", "libx264", "-pix_fmt",
                  "yuv420p"});
        const std::string order = streamField(input, "field_order");
        // Without these two checks an input that came out progressive, or that ffprobe could not
        // read, would equal an equally wrong output and the case would pass without testing
        // anything.
        ASSERT_NE(order, "progressive");
        ASSERT_NE(order, "");
        const std::string output = folder.file(std::string("out") + c.container);
        // Cases share output names (the first and third both write out.mkv), hence -y.
        std::vector<std::string> arguments{"run", "-y", "--logo", logo};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        arguments.insert(arguments.end(), {input, output});
        const CommandResult result = runVanisk(arguments);
        ASSERT_EQ(result.status, 0) << result.err;
        // The expected order is the one ffprobe reports for the input, not one worked out from
        // setfield, so the test does not depend on how ffprobe spells it.
        EXPECT_EQ(streamField(output, "field_order"), order) << c.setfield << c.container;
        // Six frames went in: an output with its fields split into frames, or with frames dropped,
        // would show here.
        EXPECT_EQ(countFrames(output), 6);
    }
    // A progressive clip stays progressive.
    makeClip(folder.file("plain.mkv"), 3);
    ASSERT_EQ(runVanisk({"run", "--logo", logo, folder.file("plain.mkv"), folder.file("plain-out.mkv")}).status, 0);
    EXPECT_EQ(streamField(folder.file("plain-out.mkv"), "field_order"), "progressive");
}

TEST(VideoPicture, TheSourcesPixelFormatIsKeptAndNamed) {
    SKIP_WITHOUT_FFMPEG();
    TempFolder folder;
    const std::string logo = writeLogoSet(folder);
    struct Case {
        const char* source;
        std::vector<std::string> options;
        const char* written;  // the output's pixel format
        const char* summary;  // what the summary line says was written
    };
    // The first three cases keep the source's format under two encoders. The last two leave it,
    // once by request and once because of the encoder.
    const Case cases[] = {
        {"yuv420p10le", {}, "yuv420p10le", "(libx264, yuv420p10le)"},
        {"yuv444p", {}, "yuv444p", "(libx264, yuv444p)"},
        {"yuv422p10le", {"--codec", "libx265"}, "yuv422p10le", "(libx265, yuv422p10le)"},
        {"yuv420p10le", {"--pix-fmt", "yuv420p"}, "yuv420p", "(libx264, yuv420p)"},  // asked for
        {"yuv420p10le", {"--codec", "mpeg4"}, "yuv420p", "(mpeg4, yuv420p)"},        // all it writes
    };
    for (const Case& c : cases) {
        const std::string input = folder.file(std::string("in-") + c.source + ".mkv");
        makeClip(input, 4, "64x48", false, {"-c:v", "libx264", "-pix_fmt", c.source});
        const std::string output = folder.file("out.mkv");
        std::vector<std::string> arguments{"run", "-y", "--logo", logo};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        arguments.insert(arguments.end(), {input, output});
        const CommandResult result = runVanisk(arguments);
        ASSERT_EQ(result.status, 0) << c.source << ": " << result.err;
        // The file and the summary on stderr are checked apart, since either could be right while
        // the other is wrong.
        EXPECT_EQ(streamField(output, "pix_fmt"), c.written) << c.source;
        EXPECT_NE(result.err.find(c.summary), std::string::npos) << result.err;
    }
}

// The frames as raw bytes of the given pixel format, as decoded.
std::string decodeAs(const std::string& path, const std::string& pixelFormat) {
    // When the stream already decodes to the requested format, ffmpeg has nothing to convert and
    // the bytes are the decoder's own samples. A failed decode gives too few bytes, which the
    // caller's size checks catch.
    const CommandResult result = runProgram({"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-i",
                                             "file:" + path, "-map", "0:v:0", "-f", "rawvideo", "-pix_fmt", pixelFormat,
                                             "pipe:1"});
    return result.out;
}

// Outside the logo's rectangle the output is the decoder's picture, sample
// for sample, for every matrix, range, subsampling and depth the crop's
// conversion expresses: compared with a plain transcode under a lossless codec.
TEST(VideoPicture, OutsideTheRectangleTheDecodedPictureIsUntouched) {
    SKIP_WITHOUT_FFMPEG();
    TempFolder folder;
    const std::string logo = writeLogoSet(folder);
    struct Case {
        const char* pixelFormat;
        const char* matrix;
        const char* range;
    };
    const Case cases[] = {
        {"yuv420p", "bt709", "tv"},     {"yuv420p", "bt709", "pc"},       {"yuv422p", "bt2020nc", "tv"},
        {"yuv444p", "bt709", "pc"},     {"yuv420p10le", "bt709", "tv"},   {"yuv444p10le", "bt2020nc", "pc"},
        {"yuv420p", "smpte170m", "tv"},
    };
    // ffmpeg's scale filter and its -colorspace option name the same matrices differently:
    // bt2020nc is bt2020 to the scaler and smpte170m is bt601, while bt709 is spelled the same in
    // both.
    auto scalerMatrix = [](const std::string& matrix) {
        return matrix == "bt2020nc" ? std::string("bt2020") : matrix == "smpte170m" ? std::string("bt601") : matrix;
    };
    // Must match the --x and --y given below and the logo's size. Its edges are even, so the crop
    // needs no widening and is the logo's rectangle itself.
    const cli::CropRectangle crop{20, 10, 16, 12};
    for (const Case& c : cases) {
        const std::string input = folder.file("in.mkv");
        // The scale filter converts the samples to the matrix and range, and -colorspace and
        // -color_range tag the stream with them. Both are needed for the tags to tell the truth
        // about the samples.
        makeClip(input, 4, "64x48", false,
                 {"-vf", "scale=out_color_matrix=" + scalerMatrix(c.matrix) + ":out_range=" + c.range,
                  "-c:v", "libx264", "-pix_fmt", c.pixelFormat, "-colorspace", c.matrix, "-color_range", c.range});
        const cli::VideoFacts facts = probe(input);
        // If the tag were lost on the way, the case would quietly test another matrix than the one
        // it names.
        ASSERT_EQ(facts.colourMatrix, c.matrix);
        // Full range H.264 in 8 bits decodes as ffmpeg's "yuvj" formats.
        const std::optional<cli::YuvFormat> format = cli::yuvFormatFor(facts.pixelFormat, facts.colourMatrix, facts.colourRange);
        ASSERT_TRUE(format.has_value()) << facts.pixelFormat;
        const std::string decodedFormat = facts.pixelFormat;

        // Lossless: FFV1, or x264 at crf 0 for ffmpeg's full-range "yuvj"
        // formats, which FFV1 does not take.
        const bool fullRangeName = decodedFormat.rfind("yuvj", 0) == 0;
        const std::string output = folder.file("out.mkv");
        // Naming the decoded format keeps the encoder from converting the whole picture. FFV1
        // would otherwise write bgr0, and samples outside the rectangle would change.
        std::vector<std::string> arguments{"run", "-y", "--logo", logo, "--x", "20", "--y", "10", "--pix-fmt", decodedFormat};
        if (fullRangeName) {
            arguments.insert(arguments.end(), {"--codec", "libx264", "--crf", "0"});
        } else {
            arguments.insert(arguments.end(), {"--codec", "ffv1"});
        }
        arguments.insert(arguments.end(), {input, output});
        const CommandResult result = runVanisk(arguments);
        ASSERT_EQ(result.status, 0) << c.pixelFormat << ": " << result.err;
        EXPECT_EQ(probe(output).colourMatrix, c.matrix);
        const std::string plain = decodeAs(input, decodedFormat);
        const std::string filtered = decodeAs(output, decodedFormat);
        ASSERT_EQ(plain.size(), filtered.size()) << c.pixelFormat;
        // For 8-bit 4:2:0 this is 64 x 48 x 3/2 = 4608 bytes, so four frames are 18432. Ten bits,
        // or 8-bit 4:4:4, double it or give 9216 as well.
        const std::size_t frameBytes = cli::yuvFrameBytes(*format, 64, 48);
        ASSERT_EQ(plain.size(), 4 * frameBytes);

        // Every byte outside the crop's bands, and inside them outside its columns.
        cli::PlaneBand bands[3];
        // The column arithmetic below takes each band as whole rows of one plane, starting at
        // column 0.
        cli::cropBands(crop, *format, 64, 48, bands);
        const std::size_t sample = format->bits > 8 ? 2 : 1;
        std::size_t differing = 0, changedInside = 0;
        for (std::size_t at = 0; at < plain.size(); ++at) {
            // Folds the four frames onto one layout, so that one set of bands serves them all.
            const std::size_t inFrame = at % frameBytes;
            bool inside = false;
            for (int plane = 0; plane < 3; ++plane) {
                // The planes follow one another without overlap, so a byte gets past this line for
                // one plane at most and a later plane cannot undo its answer.
                if (inFrame < bands[plane].offset || inFrame >= bands[plane].offset + bands[plane].bytes) continue;
                const std::size_t rowBytes = (plane == 0 ? 64 : 64 >> format->chromaShiftX) * sample;
                // Dividing by the sample size puts both bytes of a 10-bit sample in the same
                // column. In 8-bit luma, byte 660 of a frame is row 10, column 20, the crop's
                // first.
                const std::size_t column = (inFrame - bands[plane].offset) % rowBytes / sample;
                // With halved chroma columns, 20 >> 1 = 10 and 16 >> 1 = 8, so chroma columns 10
                // to 17 are inside.
                const std::size_t left = static_cast<std::size_t>(crop.x) >> (plane == 0 ? 0 : format->chromaShiftX);
                const std::size_t width = static_cast<std::size_t>(crop.width) >> (plane == 0 ? 0 : format->chromaShiftX);
                inside = column >= left && column < left + width;
            }
            if (inside) {
                changedInside += plain[at] != filtered[at];
            } else {
                differing += plain[at] != filtered[at];
            }
        }
        EXPECT_EQ(differing, 0u) << c.pixelFormat << " " << c.matrix << " " << c.range;
        // A run that merely copied the input would pass the check above, so something inside has
        // to have changed.
        EXPECT_GT(changedInside, 0u) << c.pixelFormat << ": the logo was not removed";
    }
}

}  // namespace
}  // namespace vanisk::test
