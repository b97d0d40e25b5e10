#include "motion_fill/borrowed_fill.h"

#include <gtest/gtest.h>

#include <vector>

namespace vanisk::motion_fill {
namespace {

TEST(BlendBorrowed, WeightsMixTheBorrowedColourIntoThePicture) {
    BorrowedFill fill;
    fill.area = extract::PixelRect{1, 0, 2, 2};
    fill.colours = {200, 100, 0, 0, 10, 20, 30, 0, 255, 255, 255, 0, 0, 0, 0, 0};
    fill.weights = {255, 0, 128, 51};
    fill.borrowedPixels = 3;
    // A 3x2 picture stored bottom-up: the fill's top row is the picture's
    // second stored row.
    std::vector<uint8_t> picture(3 * 2 * 4, 100);
    uint8_t* topLeft = picture.data() + 3 * 4 + 4;
    blendBorrowed(fill, topLeft, -3 * 4);
    const std::vector<uint8_t> expected = {
        100, 100, 100, 100, 178, 178, 178, 100, 80, 80, 80, 100,    // stored row 0 = picture row 1
        100, 100, 100, 100, 200, 100, 0, 100, 100, 100, 100, 100};  // stored row 1 = picture row 0
    EXPECT_EQ(picture, expected);
}

TEST(BlendBorrowed, NothingBorrowedLeavesThePicture) {
    BorrowedFill fill;
    fill.area = extract::PixelRect{0, 0, 1, 1};
    fill.colours = {1, 2, 3, 0};
    fill.weights = {0};
    std::vector<uint8_t> picture{9, 9, 9, 9};
    blendBorrowed(fill, picture.data(), 4);
    EXPECT_EQ(picture, (std::vector<uint8_t>{9, 9, 9, 9}));
}

}  // namespace
}  // namespace vanisk::motion_fill
