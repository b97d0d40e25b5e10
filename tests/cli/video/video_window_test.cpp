// Frames outside the filter's window come out as a plain transcode leaves
// them: byte for byte in a lossless output, on either video path, and as they
// came on the raw path.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "support/video_fixtures.h"

namespace vanisk::test {
namespace {

// The MD5 of each decoded frame, in the stream's own pixel format.
std::vector<std::string> frameDigests(const std::string& path) {
    const CommandResult result = runProgram({"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-i",
                                             "file:" + path, "-map", "0:v:0", "-f", "framemd5", "pipe:1"});
    if (result.status != 0) throw std::runtime_error("ffmpeg could not read " + path + ": " + result.err);
    std::vector<std::string> digests;
    std::istringstream lines(result.out);
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line[0] != '#') digests.push_back(line.substr(line.rfind(',') + 1));
    }
    return digests;
}

constexpr int kFrames = 10;
constexpr int kWindowStart = 6;

TEST(FramesOutsideTheWindow, ComeOutAsAPlainLosslessTranscodeWritesThem) {
    SKIP_WITHOUT_FFMPEG();
    struct Case {
        const char* name;
        std::vector<std::string> sourceCodec;
    };
    // A YUV source kept in its format takes the path that converts only the
    // logo's crop; an RGB one the path of whole BGRA frames. The output is in
    // the source's format, as the plain transcode writes it.
    const Case cases[] = {
        {"yuv420p", {"-c:v", "libx264", "-pix_fmt", "yuv420p"}},
        {"bgr0", {"-c:v", "ffv1", "-pix_fmt", "bgr0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const std::string logo = writeLogoSet(folder);
        makeClip(folder.file("in.mkv"), kFrames, "64x48", false, c.sourceCodec);
        runFfmpeg({"-i", "file:" + folder.file("in.mkv"), "-c:v", "ffv1", "file:" + folder.file("plain.mkv")});
        const CommandResult run =
            runVanisk({"run", "--quiet", "--logo", logo, "--x", "20", "--y", "16", "--start", std::to_string(kWindowStart),
                       "--codec", "ffv1", "--pix-fmt", c.name, folder.file("in.mkv"), folder.file("out.mkv")});
        ASSERT_EQ(run.status, 0) << run.err;
        const std::vector<std::string> plain = frameDigests(folder.file("plain.mkv"));
        const std::vector<std::string> out = frameDigests(folder.file("out.mkv"));
        ASSERT_EQ(out.size(), static_cast<std::size_t>(kFrames));
        ASSERT_EQ(plain.size(), out.size());
        for (int frame = 0; frame < kFrames; ++frame) {
            // Inside the window the filter changed the logo's rectangle.
            EXPECT_EQ(out[frame] == plain[frame], frame < kWindowStart) << "frame " << frame;
        }
    }
}

TEST(FramesOutsideTheWindow, PassTheRawPathUnchanged) {
    SKIP_WITHOUT_FFMPEG();
    TempFolder folder;
    const std::string logo = writeLogoSet(folder);
    makeClip(folder.file("in.mp4"), 4);
    const std::string frames = decodeFrames(folder.file("in.mp4"));
    writeFile(folder.file("in.bgra"), std::vector<uint8_t>(frames.begin(), frames.end()));
    const CommandResult run = runVanisk({"run", "--logo", logo, "--x", "20", "--y", "16", "--start", "1", "--end",
                                         "2", "--raw", "64x48", folder.file("in.bgra"), folder.file("out.bgra")});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string out = readFile(folder.file("out.bgra"));
    ASSERT_EQ(out.size(), frames.size());
    const std::size_t frameBytes = 64 * 48 * 4;
    for (std::size_t frame = 0; frame < 4; ++frame) {
        const bool same = std::equal(out.begin() + frame * frameBytes, out.begin() + (frame + 1) * frameBytes,
                                     frames.begin() + frame * frameBytes);
        EXPECT_EQ(same, frame == 0 || frame == 3) << "frame " << frame;
    }
}

}  // namespace
}  // namespace vanisk::test
