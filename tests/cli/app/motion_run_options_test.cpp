// The motion fill options extract and tune write into the run line: on for
// every instance when no logo loses by it, only for the instances of the
// logos that gain when another loses, off when none chose it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/clip_tuning.h"

namespace vanisk::cli {
namespace {

// A measured choice: `with` and `without` in dB, on when it gained.
tune::MotionChoice measured(double with, double without, bool on, int reach = 24) {
    tune::MotionChoice motion;
    motion.measured = true;
    motion.on = on;
    motion.reach = reach;
    motion.with.psnr = with;
    motion.without.psnr = without;
    return motion;
}

TEST(MotionRunOptions, EachLogoGetsWhatItChose) {
    const tune::MotionChoice gains = measured(25.50, 22.69, true);
    const tune::MotionChoice gainsShort = measured(25.50, 22.69, true, 8);
    const tune::MotionChoice loses = measured(36.76, 40.11, false);
    const tune::MotionChoice tooLittle = measured(30.05, 30.00, false);
    const struct {
        const char* name;
        std::vector<LogoMotion> logos;
        std::string options;
    } cases[] = {
        {"one logo that gains", {{gains, 1}}, "--motion-fill"},
        {"one logo at a short reach", {{gainsShort, 1}}, "--motion-fill --motion-reach 8"},
        {"one logo that loses", {{loses, 1}}, ""},
        {"both gain", {{gains, 1}, {gains, 2}}, "--motion-fill"},
        {"one gains, the other too little to turn it on but loses nothing", {{gains, 1}, {tooLittle, 1}}, "--motion-fill"},
        {"one gains, one not measured", {{gains, 1}, {tune::MotionChoice{}, 1}}, "--motion-fill"},
        {"the first loses, the second gains: only the second's instance", {{loses, 1}, {gains, 1}},
         "--motion-fill --motion-fill-instances 1"},
        {"instances counted over the logos' windows", {{gains, 2}, {loses, 3}, {gainsShort, 2}},
         "--motion-fill --motion-fill-instances 0,1,5,6"},
        {"both lose", {{loses, 1}, {loses, 1}}, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(motionRunOptions(c.logos), c.options) << c.name;
}

}  // namespace
}  // namespace vanisk::cli
