#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "support/processing_scenario.h"

namespace vanisk::test {
namespace {

// Points the trace at a file of the test's own folder for the test's length.
class DebugTrace : public ::testing::Test {
protected:
    TempFolder traceFolder;
    std::string tracePath = traceFolder.file("trace.txt");

    void SetUp() override { ::setenv("VANISK_TRACE", tracePath.c_str(), 1); }
    void TearDown() override { ::unsetenv("VANISK_TRACE"); }

    bool traceExists() const {
        struct stat facts {};
        return ::stat(tracePath.c_str(), &facts) == 0;
    }
    std::string trace() const { return readFile(tracePath); }
};

// A 4 x 3 rectangle whose two middle pixels are masked, in a 6 x 5 frame.
// Green and blue are 100 throughout, so only red carries differences.
void startFourByThree(Scenario& s, int32_t alpha) {
    s.useMask({"....", ".##.", "...."});
    s.instance->logoX = 1;
    s.instance->logoY = 1;
    s.instance->alpha = alpha;
    s.instance->t1 = 10;
    s.instance->t2 = 40;
    s.instance->t3 = 40;
    s.instance->sceneChange = 10;
    s.instance->debugOutput = 1;
    s.startOrFail();
    for (uint32_t& pixel : s.source.topDown) pixel = grey(100);
    s.in(1, 3) = rgb(130, 100, 100);  // right of the run
    s.in(0, 2) = rgb(106, 100, 100);  // below the right masked pixel
    s.in(2, 2) = rgb(160, 100, 100);  // above it: too far from 106 for the first pass
}

const char* const kFourByThreeTrace =
    "Frame: 120\n"
    "Diff_ns:    12 Diff_ew:    35\n"
    "Scene Change: 100\n"
    "Bitmap mask:\n\n"
    " 1 1 1 1\n 1 0 0 1\n 1 1 1 1\n\n"
    "First pass:  Weight = 1\n\n"
    " 1 1 1 1\n 1 2 0 1\n 1 1 1 1\n\n"
    "2nd pass:  Weight = 2\n\n"
    " 1 1 1 1\n 1 2 3 1\n 1 1 1 1\n\n"
    "2nd pass:  Weight = 2\n\n"
    " 1 1 1 1\n 1 2 3 1\n 1 1 1 1\n\n";

// The vertical estimates miss the neighbours by 0 and 12, the horizontal ones
// by 10 and 25; both edge pixels changed against the zeros after start. The
// first pass rebuilds the left pixel, the second the right one from it.
TEST_F(DebugTrace, FourByThreeExample) {
    Scenario s(6, 5);
    startFourByThree(s, 128);
    s.run(120);
    EXPECT_EQ(trace(), kFourByThreeTrace);
    // The rebuild as stored, before the blend with the source.
    EXPECT_EQ(s.instance->previousFill[5], grey(100));
    EXPECT_EQ(s.instance->previousFill[6], rgb(115, 100, 100));  // (130 + 100) / 2
}

TEST_F(DebugTrace, FrameOutsideTheWindowKeepsThePreviousTrace) {
    Scenario s(6, 5);
    startFourByThree(s, 128);
    s.instance->endFrame = 200;
    s.run(120);
    s.run(201);
    EXPECT_EQ(trace(), kFourByThreeTrace);
}

TEST_F(DebugTrace, OffWritesNoFile) {
    Scenario s(6, 5);
    startFourByThree(s, 128);
    s.instance->debugOutput = 0;
    s.run(120);
    EXPECT_FALSE(traceExists());
}

TEST_F(DebugTrace, NoInterpolationWritesOnlyTheMask) {
    Scenario s(6, 5);
    startFourByThree(s, 255);
    s.run(7);
    EXPECT_EQ(trace(), "Frame: 7\nBitmap mask:\n\n 1 1 1 1\n 1 0 0 1\n 1 1 1 1\n\n");
}

TEST_F(DebugTrace, NoSceneChangeWritesTheHeaderOnly) {
    Scenario s(6, 5);
    startFourByThree(s, 128);
    s.run(120);
    s.run(121);  // the same picture again
    EXPECT_EQ(trace(),
              "Frame: 121\nDiff_ns:    12 Diff_ew:    35\nScene Change: 0\nBitmap mask:\n\n"
              " 1 1 1 1\n 1 0 0 1\n 1 1 1 1\n\n");
}

TEST_F(DebugTrace, ExperimentalMaskShowsNoMeasurement) {
    Scenario s(4, 3);
    s.writeSet({{'3', maskPicture({"....", ".##.", "...."})}}, '3');
    s.instance->debugOutput = 1;
    s.startOrFail();
    s.run(3);
    EXPECT_EQ(trace(),
              "Frame: 3\nDiff_ns:     0 Diff_ew:     0\nScene Change: 0\nBitmap mask:\n\n"
              " 1 1 1 1\n 1 1 1 1\n 1 1 1 1\n\n");
}

// Nothing masked: the percentage has no denominator and is printed as 0.
TEST_F(DebugTrace, NoEdgePixelsPrintsZeroPercent) {
    Scenario s(12, 3);
    s.useMask({"............", "............", "............"});
    s.instance->debugOutput = 1;
    s.instance->sceneChange = -5;
    s.startOrFail();
    s.run(0);
    const std::string row = " 1 1 1 1 1 1 1 1 1 1 1 1\n";
    ASSERT_EQ(row.size(), 25u);  // a row of 12 pixels is 24 characters before its line end
    EXPECT_EQ(trace(),
              "Frame: 0\nDiff_ns:     0 Diff_ew:     0\nScene Change: 0\nBitmap mask:\n\n" + row + row + row + "\n");
}

}  // namespace
}  // namespace vanisk::test
