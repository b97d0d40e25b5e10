#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "filter/run_callback.h"
#include "support/test_support.h"

namespace vanisk::test {
namespace {

// The copy at the head of every run, for the row layouts a host may hand
// over: rows back to back upward or downward (one block), and rows with
// padding between them (row by row, the padding untouched). An instance
// without tables passes every frame as the copy.
struct CopyLayout {
    const char* name;
    int paddingPixels;  // extra pixels at the end of each stored row
    bool topDown;       // negative pitch: the first stored row is the last in memory
};

class FrameCopy : public ::testing::TestWithParam<CopyLayout> {};

TEST_P(FrameCopy, CopiesEveryByteOfEveryRowAndNothingElse) {
    const CopyLayout& layout = GetParam();
    constexpr int kWidth = 7;
    constexpr int kHeight = 5;
    const int rowPixels = kWidth + layout.paddingPixels;
    std::vector<uint32_t> sourceMemory(static_cast<std::size_t>(rowPixels) * kHeight);
    for (std::size_t i = 0; i < sourceMemory.size(); ++i) sourceMemory[i] = 0xA1000000u + static_cast<uint32_t>(i);
    constexpr uint32_t kUntouched = 0x5A5A5A5Au;
    std::vector<uint32_t> destinationMemory(sourceMemory.size(), kUntouched);

    const std::ptrdiff_t rowBytes = std::ptrdiff_t{rowPixels} * 4;
    const std::size_t firstRow = layout.topDown ? static_cast<std::size_t>(rowPixels) * (kHeight - 1) : 0;
    FrameRecord source{};
    source.rows = sourceMemory.data() + firstRow;
    source.width = kWidth;
    source.height = kHeight;
    source.pitch = layout.topDown ? -rowBytes : rowBytes;
    FrameRecord destination = source;
    destination.rows = destinationMemory.data() + firstRow;

    InstancePtr instance = makeInstance();
    FilterActivation activation{};
    activation.filterData = instance.get();
    activation.source = &source;
    activation.destination = &destination;
    processFrame(activation);

    for (int row = 0; row < kHeight; ++row) {
        for (int column = 0; column < rowPixels; ++column) {
            const std::size_t at = static_cast<std::size_t>(row) * rowPixels + column;
            const uint32_t expected = column < kWidth ? sourceMemory[at] : kUntouched;
            EXPECT_EQ(destinationMemory[at], expected) << row << "," << column;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, FrameCopy,
                         ::testing::Values(CopyLayout{"BottomUp", 0, false}, CopyLayout{"TopDown", 0, true},
                                           CopyLayout{"PaddedBottomUp", 3, false},
                                           CopyLayout{"PaddedTopDown", 1, true}),
                         [](const ::testing::TestParamInfo<CopyLayout>& layoutInfo) {
                             return std::string(layoutInfo.param.name);
                         });

}  // namespace
}  // namespace vanisk::test
