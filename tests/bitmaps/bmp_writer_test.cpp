#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "bitmaps/bmp_writer.h"

namespace vanisk {
namespace {

TEST(BmpWriter, StoresTheTopDownPictureBottomUpInBlueGreenRed) {
    const std::vector<uint8_t> bytes = encodeBmpTopDown(2, 2, {0x010203, 0x040506, 0x070809, 0x0a0b0c});
    ASSERT_EQ(bytes.size(), 54u + 2 * 8);
    EXPECT_EQ(bytes[0], 'B');
    EXPECT_EQ(bytes[28], 24);
    // First stored row: the picture's bottom row, blue first; rows padded to 8.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 54, bytes.begin() + 62),
              (std::vector<uint8_t>{0x09, 0x08, 0x07, 0x0c, 0x0b, 0x0a, 0, 0}));
}

}  // namespace
}  // namespace vanisk
