/*
 * Runs the raw-video command and the same processing in-process on one small synthetic clip, then
 * compares the two outputs and traces byte for byte. The fixture writes the logo bitmap and the
 * clip into a temporary folder, and its run helper builds the command line around the shared
 * settings. The in-process side has to repeat those settings, the seed and the frame order
 * exactly, because a difference in any of them can change the bytes. A second test checks that
 * output depends on the seed and repeats with it.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "stages/noise_generator.h"
#include "support/processing_scenario.h"

namespace vanisk::test {
namespace {

// The command gets this size as the literal 16x12 in run(), so the two must change together.
constexpr int kWidth = 16;
constexpr int kHeight = 12;
constexpr int kFrames = 3;

// Every setting the frames depend on, given explicitly so the command and
// the in-process run agree whatever defaults file lies about.
const std::vector<std::string> kSettings = {
    "--x",  "5", "--y",  "4", "--alpha", "100", "--t1",   "10", "--t2",    "25",  "--t3",      "40", "--b2",    "3",
    "--b3", "6", "--bb", "2", "--scene", "10",  "--side", "0",  "--white", "230", "--feather", "1",  "--noise", "2"};

// Mirrors kSettings field by field; a value changed in one place must change in the other.
// debugOutput has no entry there, since the command is asked for its trace by --trace.
void applySettings(FilterInstance& instance) {
    instance.logoX = 5;
    instance.logoY = 4;
    instance.alpha = 100;
    instance.t1 = 10;
    instance.t2 = 25;
    instance.t3 = 40;
    instance.b2 = 3;
    instance.b3 = 6;
    instance.bb = 2;
    instance.sceneChange = 10;
    instance.whiteLevel = 230;
    instance.feather = 1;
    instance.noiseLevel = 2;
    instance.debugOutput = 1;
}

// Frames of a moving gradient with a white logo stamped on.
std::vector<uint32_t> makeFrames() {
    std::vector<uint32_t> frames;
    for (int f = 0; f < kFrames; ++f) {
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                // The white block is where the mask's # cells land: placed at 5,4, its columns 1
                // to 4 and rows 1 to 3 cover x 6 to 9 and y 5 to 7.
                const bool logo = y >= 5 && y <= 7 && x >= 6 && x <= 9;
                frames.push_back(logo ? 0xffffffu : rgb((x * 13 + f * 40) & 0xff, (y * 17) & 0xff, 90));
            }
        }
    }
    return frames;
}

std::vector<uint8_t> asBytes(const std::vector<uint32_t>& pixels) {
    // Four bytes per pixel in the machine's own byte order: 16 x 12 x 3 pixels make 2304 bytes.
    std::vector<uint8_t> bytes(pixels.size() * 4);
    std::memcpy(bytes.data(), pixels.data(), bytes.size());
    return bytes;
}

Picture logoMask() { return maskPicture({"......", ".####.", ".####.", ".####.", "......"}); }

class CliRun : public ::testing::Test {
protected:
    // Declared first because the two paths below are built from it during construction.
    TempFolder folder;
    std::string logo = folder.file("logo2.bmp");
    std::string input = folder.file("in.raw");
    std::vector<uint32_t> frames = makeFrames();

    void SetUp() override {
        writeBmp(logo, logoMask());
        writeFile(input, asBytes(frames));
    }

    CommandResult run(const std::string& output, const std::string& trace, const std::string& seed) {
        std::vector<std::string> arguments = {"run",     "--raw", "16x12",  "--seed", seed,
                                              "--trace", trace,   "--logo", logo};
        arguments.insert(arguments.end(), kSettings.begin(), kSettings.end());
        // The two positional arguments come last, input before output.
        arguments.push_back(input);
        arguments.push_back(output);
        return runVanisk(arguments);
    }
};

// The command drives the same callbacks as the editor: its output equals an
// in-process run with the same settings and seed, byte for byte, and so does
// the trace of the last frame.
TEST_F(CliRun, ProcessesFramesThroughTheCallbacks) {
    const CommandResult result = run(folder.file("out.raw"), folder.file("trace.txt"), "77");
    ASSERT_EQ(result.status, 0) << result.err;
    const std::string output = readFile(folder.file("out.raw"));
    ASSERT_EQ(output.size(), frames.size() * 4);

    Scenario s(kWidth, kHeight);
    std::snprintf(s.instance->bitmapPath, sizeof s.instance->bitmapPath, "%s", logo.c_str());
    applySettings(*s.instance);
    s.startOrFail();
    // Seeded once, ahead of the first frame and with the same 77 the command received, not again
    // for each frame.
    seedNoiseGenerator(77);
    // The in-process run finds its trace path through the environment, which is set for the loop
    // only so later tests don't inherit it.
    const std::string localTrace = folder.file("local-trace.txt");
    ::setenv("VANISK_TRACE", localTrace.c_str(), 1);
    std::vector<uint32_t> expected;
    const std::size_t frameSize = static_cast<std::size_t>(kWidth) * kHeight;
    for (int f = 0; f < kFrames; ++f) {
        // Frame f starts at f x 192 pixels, so frame 2 is elements 384 to 575.
        std::copy(frames.begin() + static_cast<std::ptrdiff_t>(f * frameSize),
                  frames.begin() + static_cast<std::ptrdiff_t>((f + 1) * frameSize), s.source.topDown.begin());
        s.run(static_cast<uint32_t>(f));
        expected.insert(expected.end(), s.destination.topDown.begin(), s.destination.topDown.end());
    }
    ::unsetenv("VANISK_TRACE");
    const std::vector<uint8_t> expectedBytes = asBytes(expected);
    EXPECT_TRUE(output == std::string(expectedBytes.begin(), expectedBytes.end()));
    // Without this, two runs that both left the picture untouched would pass.
    EXPECT_NE(expected, frames);

    const std::string trace = readFile(folder.file("trace.txt"));
    // rfind from position 0 tests the start of the text: the trace must open with the last frame,
    // not with frame 0.
    EXPECT_EQ(trace.rfind("Frame: 2\n", 0), 0u) << trace;
    EXPECT_NE(trace.find("First pass:  Weight = "), std::string::npos) << trace;  // a scene change
    EXPECT_EQ(trace, readFile(localTrace));
}

TEST_F(CliRun, SameSeedGivesTheSameBytes) {
    ASSERT_EQ(run(folder.file("a.raw"), folder.file("a.txt"), "5").status, 0);
    ASSERT_EQ(run(folder.file("b.raw"), folder.file("b.txt"), "5").status, 0);
    ASSERT_EQ(run(folder.file("c.raw"), folder.file("c.txt"), "6").status, 0);
    const std::string a = readFile(folder.file("a.raw"));
    // Rules out two empty outputs passing as equal.
    EXPECT_EQ(a.size(), frames.size() * 4);
    EXPECT_TRUE(a == readFile(folder.file("b.raw")));
    EXPECT_FALSE(a == readFile(folder.file("c.raw")));  // the noise follows the seed
    EXPECT_EQ(readFile(folder.file("a.txt")), readFile(folder.file("b.txt")));
}

}  // namespace
}  // namespace vanisk::test
