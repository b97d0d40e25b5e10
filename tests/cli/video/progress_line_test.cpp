// The progress line counts the frames really read: each pass over the
// samples apart, with the time left over all passes.
#include <gtest/gtest.h>

#include "video/progress_line.h"

namespace vanisk::cli {
namespace {

TEST(ProgressLineText, CountsEachPassApart) {
    struct Case {
        int64_t done;
        int64_t total;
        int passes;
        double elapsed;
        std::string text;
    };
    const Case cases[] = {
        {120, 500, 1, 4.0, "frame 120/500  30.0 fps  elapsed 0:04  ETA 0:13"},
        {120, 500, 2, 4.0, "frame 120/500, pass 1 of 2  30.0 fps  elapsed 0:04  ETA 0:29"},
        {620, 500, 2, 20.0, "frame 120/500, pass 2 of 2  31.0 fps  elapsed 0:20  ETA 0:12"},
        {1000, 500, 2, 40.0, "frame 500/500, pass 2 of 2  25.0 fps  elapsed 0:40  ETA 0:00"},
        {30, 0, 1, 1.0, "frame 30  30.0 fps  elapsed 0:01"},  // no total known
    };
    for (const Case& c : cases) EXPECT_EQ(progressLineText(c.done, c.total, c.passes, c.elapsed), c.text);
}

}  // namespace
}  // namespace vanisk::cli
