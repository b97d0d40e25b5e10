// The motion fill is one option of a run: the note extract prints when a
// logo that gains by it is run without it because another logo loses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/clip_tuning.h"

namespace vanisk::cli {
namespace {

// A measured choice: `with` and `without` in dB, on when it gained.
tune::MotionChoice measured(double with, double without, bool on) {
    tune::MotionChoice motion;
    motion.measured = true;
    motion.on = on;
    motion.reach = 8;
    motion.with.psnr = with;
    motion.without.psnr = without;
    return motion;
}

struct NoteCase {
    const char* name;
    std::vector<NamedMotionChoice> motions;
    std::string note;
};

TEST(MotionLeftOffNote, NamesTheLogoThatGainsAndTheOneThatLoses) {
    const tune::MotionChoice gains = measured(25.50, 22.69, true);
    const tune::MotionChoice loses = measured(36.76, 40.11, false);
    const tune::MotionChoice tooLittle = measured(30.05, 30.00, false);
    const std::vector<NoteCase> cases = {
        {"one gains, one loses",
         {{"news-1", loses}, {"news-2", gains}},
         "the motion fill stays off for the run, as it is one option for every logo: it would gain on news-2 "
         "+2.81 dB but lose on news-1 -3.35 dB"},
        {"both gain: the fill is on", {{"news-1", gains}, {"news-2", gains}}, ""},
        {"one gains, the other gains too little: the fill is on", {{"news-1", gains}, {"news-2", tooLittle}}, ""},
        {"both lose", {{"news-1", loses}, {"news-2", loses}}, ""},
        {"one logo: what it chose", {{"news", gains}}, ""},
        {"one not measured", {{"news-1", gains}, {"news-2", tune::MotionChoice{}}}, ""},
    };
    for (const NoteCase& c : cases) EXPECT_EQ(motionLeftOffNote(c.motions), c.note) << c.name;
}

}  // namespace
}  // namespace vanisk::cli
