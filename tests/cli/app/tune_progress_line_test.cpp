/*
 * Checks the status line shown while tuning, before and after the first measurement.
 */
#include "app/tune_progress_line.h"

#include <gtest/gtest.h>

namespace vanisk::cli {
namespace {

TEST(TuneProgressLine, Text) {
    struct Case {
        tune::TuneProgress progress;
        const char* expected;
    };
    // Decibels round to two places, 23.406 to 23.41; seconds drop their fraction, 3.4 to 0:03;
    // hours appear only when needed, 3725 as 1:02:05.
    const Case cases[] = {
        {{0, 0, 0.2, 20}, "tuning: measuring the first settings, 0:00 of at most 0:20"},
        {{63, 23.406, 3.4, 20}, "tuning: 63 settings measured, best 23.41 dB on the pasted places, 0:03 of at most 0:20"},
        {{1200, 41.5, 3725, 7200}, "tuning: 1200 settings measured, best 41.50 dB on the pasted places, 1:02:05 of at most 2:00:00"},
    };
    for (const Case& c : cases) EXPECT_EQ(tuneProgressText(c.progress), c.expected);
}

}  // namespace
}  // namespace vanisk::cli
