/*
 * Checks the wording of the tuning progress line before the first result, after seconds and past
 * an hour: 23.406 shows as 23.41 dB, 3.4 seconds as 0:03 and 3725 seconds as 1:02:05.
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
    const Case cases[] = {
        {{0, 200, 0, 0.2}, "tuning: measuring the first settings, 0:00"},
        {{63, 200, 23.406, 3.4}, "tuning: 63 of at most 200 settings measured, best 23.41 dB on the pasted places, 0:03"},
        {{1200, 5000, 41.5, 3725}, "tuning: 1200 of at most 5000 settings measured, best 41.50 dB on the pasted places, 1:02:05"},
    };
    for (const Case& c : cases) EXPECT_EQ(tuneProgressText(c.progress), c.expected);
}

}  // namespace
}  // namespace vanisk::cli
