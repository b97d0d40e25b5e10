/*
 * Checks how logoFromBitmaps turns a set of pictures into an opacity and a colour per channel,
 * plus a mask. setOf builds each set from three pixel lists, and an empty list stands for a bitmap
 * the set lacks. Which lists are filled decides the case: black with white, black alone against a
 * white level, or the mask alone. The function fills the model it is handed and returns an empty
 * string, or returns the reason why the set is refused.
 */
#include "tune/logo_model.h"

#include <gtest/gtest.h>

namespace vanisk::tune {
namespace {

// 3 x 2 pictures, rows from the top; the bottom-left pixel is the key.
BitmapSetPictures setOf(std::vector<uint32_t> black, std::vector<uint32_t> white, std::vector<uint32_t> mask) {
    BitmapSetPictures set;
    set.width = 3;
    set.height = 2;
    // The lists are stored without a size check, so a test can hand over three pixels for a 3 x 2
    // picture and see the set refused.
    set.black = std::move(black);
    set.white = std::move(white);
    set.mask = std::move(mask);
    return set;
}

TEST(LogoModel, BlackAndWhiteGiveOpacityAndColourPerChannel) {
    // Pixel 1: red channel α 0.6 of L 255 (b 153, w 255); green α 0.2 of L 0
    // (b 0, w 204); blue untouched. Pixel 2: opaque grey 100.
    const BitmapSetPictures set = setOf({0x000000, 0x990000, 0x646464, 0x000000, 0x000000, 0x000000},
                                        {0xffffff, 0xffccff, 0x646464, 0xffffff, 0xffffff, 0xffffff}, {});
    LogoModel logo;
    ASSERT_EQ(logoFromBitmaps(set, PixelRect{40, 7, 0, 0}, logo), "");
    // The position is kept as passed, while the 0 x 0 size is replaced by that of the bitmaps.
    EXPECT_EQ(logo.rect, (PixelRect{40, 7, 3, 2}));
    // Index 3 + c is channel c of pixel 1, red first. Red gives α = 1 − (255 − 153) / 255 = 0.6
    // and L = 153 / 0.6 = 255.
    EXPECT_FLOAT_EQ(logo.opacity[3 + 0], 0.6f);
    EXPECT_FLOAT_EQ(logo.colour[3 + 0], 255.0f);
    EXPECT_FLOAT_EQ(logo.opacity[3 + 1], 0.2f);
    EXPECT_FLOAT_EQ(logo.colour[3 + 1], 0.0f);
    EXPECT_FLOAT_EQ(logo.opacity[3 + 2], 0.0f);
    for (int c = 0; c < 3; ++c) {
        EXPECT_FLOAT_EQ(logo.opacity[6 + c], 1.0f);
        EXPECT_FLOAT_EQ(logo.colour[6 + c], 100.0f);
        EXPECT_FLOAT_EQ(logo.opacity[c], 0.0f);
    }
    // No mask file: the black picture minus its key.
    EXPECT_EQ(logo.mask, (std::vector<uint8_t>{0, 1, 1, 0, 0, 0}));
}

TEST(LogoModel, OtherKeyColoursStayExact) {
    // Keys 20 and 230: b = 20 + α(L − 20), w = 230 + α(L − 230) with α 0.5, L 120.
    const BitmapSetPictures set = setOf({0x141414, 0x464646, 0x141414, 0x141414, 0x141414, 0x141414},
                                        {0xe6e6e6, 0xafafaf, 0xe6e6e6, 0xe6e6e6, 0xe6e6e6, 0xe6e6e6},
                                        {0, 0xffffff, 0xffffff, 0, 0, 0});
    LogoModel logo;
    ASSERT_EQ(logoFromBitmaps(set, PixelRect{}, logo), "");
    // From 0x46 = 70 and 0xaf = 175, α = 1 − (175 − 70) / (230 − 20) = 0.5 and L = 20 + (70 − 20)
    // / 0.5 = 120.
    EXPECT_NEAR(logo.opacity[3], 0.5, 1e-6);
    EXPECT_NEAR(logo.colour[3], 120, 1e-4);
    // Pixel 2 shows the bare key in both pictures yet is masked: a mask that is given wins over
    // one derived from the black picture.
    EXPECT_EQ(logo.mask, (std::vector<uint8_t>{0, 1, 1, 0, 0, 0}));
}

TEST(LogoModel, BlackAloneFollowsTheWhiteLevel) {
    BitmapSetPictures set = setOf({0, 0x737373, 0xe6e6e6, 0, 0, 0}, {}, {});
    // Without a white picture the logo is taken to have this level: 0x73 = 115 gives 115 / 230 =
    // 0.5, and 0xe6 = 230 gives 1.
    set.whiteLevel = 230;
    LogoModel logo;
    ASSERT_EQ(logoFromBitmaps(set, PixelRect{}, logo), "");
    EXPECT_FLOAT_EQ(logo.opacity[3], 0.5f);
    EXPECT_FLOAT_EQ(logo.colour[3], 230.0f);
    EXPECT_FLOAT_EQ(logo.opacity[6], 1.0f);
}

TEST(LogoModel, MaskAloneIsPastedOpaque) {
    const BitmapSetPictures set = setOf({}, {}, {0, 0xffffff, 0, 0, 0, 0});
    LogoModel logo;
    ASSERT_EQ(logoFromBitmaps(set, PixelRect{}, logo), "");
    EXPECT_EQ(logo.mask, (std::vector<uint8_t>{0, 1, 0, 0, 0, 0}));
    EXPECT_FLOAT_EQ(logo.opacity[3], 1.0f);
    EXPECT_FLOAT_EQ(logo.opacity[0], 0.0f);
}

TEST(LogoModel, SetsThatDoNotFitAreRefused) {
    LogoModel logo;
    EXPECT_EQ(logoFromBitmaps(setOf({0, 0, 0}, {}, {}), PixelRect{}, logo), "the bitmaps of the set differ in size");
    EXPECT_EQ(logoFromBitmaps(setOf({}, {0, 0, 0, 0, 0, 0}, {}), PixelRect{}, logo),
              "the set has neither a black bitmap nor a mask");
    // Both bottom-left keys are 0 here. Opacity is measured against the distance between the keys,
    // so equal keys leave nothing to divide by.
    EXPECT_EQ(logoFromBitmaps(setOf({0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, {}), PixelRect{}, logo),
              "the black and white bitmaps have the same key colour in a channel");
}

}  // namespace
}  // namespace vanisk::tune
