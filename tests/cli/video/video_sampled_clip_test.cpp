// The tuning's reads of a part of each frame: the part the decoder cuts
// must hold the very bytes of the whole frame's conversion, whatever the
// source's format, or the tuning's choice would depend on how it read.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "app/sampled_clip.h"
#include "support/video_fixtures.h"

namespace vanisk::test {
namespace {

TEST(VideoSampledClip, AnAreaReadHoldsTheBytesOfTheWholeFramesCut) {
    SKIP_WITHOUT_FFMPEG();
    TempFolder folder;
    const char* formats[] = {"yuv420p", "yuv420p10le", "yuv422p", "yuv444p"};
    // Odd corners and sizes: no chroma sample lines up with the area.
    const cli::ClipArea area{7, 5, 29, 17};
    for (const char* format : formats) {
        const std::string input = folder.file(std::string("in-") + format + ".mkv");
        makeClip(input, 12, "64x48", false, {"-c:v", "libx264", "-pix_fmt", format});
        const cli::SampledClip clip = cli::openVideoClip(input);
        ASSERT_TRUE(clip.readArea) << format;
        std::vector<uint32_t> cut, part;
        const int whole = clip.readFrames(3, 6, 1, [&](const uint32_t* frame) {
            for (int row = 0; row < area.height; ++row) {
                const uint32_t* line = frame + static_cast<std::size_t>(area.y + row) * clip.width + area.x;
                cut.insert(cut.end(), line, line + area.width);
            }
        });
        const int parts = clip.readArea(3, 6, area, [&](const uint32_t* picture) {
            part.insert(part.end(), picture, picture + static_cast<std::size_t>(area.width) * area.height);
        });
        EXPECT_EQ(whole, 6) << format;
        EXPECT_EQ(parts, 6) << format;
        EXPECT_TRUE(cut == part) << format;
    }
    // At the clip's end it hands over what there is.
    const cli::SampledClip clip = cli::openVideoClip(folder.file("in-yuv420p.mkv"));
    int got = 0;
    EXPECT_EQ(clip.readArea(9, 6, area, [&](const uint32_t*) { ++got; }), 3);
    EXPECT_EQ(got, 3);
}

}  // namespace
}  // namespace vanisk::test
