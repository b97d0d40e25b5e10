#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "stages/frame_copy.h"

namespace vanisk::test {
namespace {

// Both ways of storing give every byte of the common rows and nothing else,
// for any start alignment of source and destination, back-to-back rows up or
// down and padded rows: the streamed copy against a row-by-row memcpy on
// random frames.
TEST(FrameCopy, StreamedAndCachedStoresCopyTheSameBytes) {
    std::mt19937 random(4242u);
    auto draw = [&random](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    for (int trial = 0; trial < 300; ++trial) {
        const int width = draw(1, 90);
        const int height = draw(1, 9);
        const int padding = draw(0, 2) == 0 ? draw(1, 5) : 0;
        const bool topDown = draw(0, 1) == 1;
        const int rowPixels = width + padding;
        // Offsets of a pixel or more move the frames off any 16-byte boundary.
        const int sourceShift = draw(0, 3);
        const int destinationShift = draw(0, 3);
        std::vector<uint32_t> sourceMemory(static_cast<std::size_t>(rowPixels) * height + 4);
        for (uint32_t& value : sourceMemory) value = static_cast<uint32_t>(random());
        std::vector<uint32_t> expected(sourceMemory.size());
        for (uint32_t& value : expected) value = static_cast<uint32_t>(random());
        const std::vector<uint32_t> untouched = expected;
        const std::ptrdiff_t pitch = std::ptrdiff_t{rowPixels} * 4 * (topDown ? -1 : 1);
        const std::size_t firstRow = topDown ? static_cast<std::size_t>(rowPixels) * (height - 1) : 0;

        FrameRecord source{};
        source.rows = sourceMemory.data() + sourceShift + firstRow;
        source.width = width;
        source.height = height;
        source.pitch = pitch;
        FrameRecord destination = source;
        for (int row = 0; row < height; ++row) {
            std::memcpy(reinterpret_cast<uint8_t*>(expected.data() + destinationShift + firstRow) + row * pitch,
                        reinterpret_cast<const uint8_t*>(source.rows) + row * pitch, static_cast<std::size_t>(width) * 4);
        }
        for (const CopyStores stores : {CopyStores::Cached, CopyStores::Streamed}) {
            std::vector<uint32_t> copied = untouched;
            destination.rows = copied.data() + destinationShift + firstRow;
            copyFrame(source, destination, stores);
            ASSERT_EQ(copied, expected) << "trial " << trial << ", " << width << "x" << height << " padding " << padding
                                        << (stores == CopyStores::Streamed ? " streamed" : " cached");
        }
    }
}

TEST(FrameCopy, StreamsOnlyLargeFramesInANewBuffer) {
    EXPECT_EQ(copyStoresFor(kStreamedCopyBytes, false), CopyStores::Streamed);
    EXPECT_EQ(copyStoresFor(kStreamedCopyBytes, true), CopyStores::Cached);
    EXPECT_EQ(copyStoresFor(kStreamedCopyBytes - 1, false), CopyStores::Cached);
}

}  // namespace
}  // namespace vanisk::test
