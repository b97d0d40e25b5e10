/*
 * Builds new pictures out of existing ones by copying pixels, leaving the sources untouched. A
 * frame enters through pictureOfFrame, which clears the top bytes, and can then be cropped,
 * enlarged and joined in whichever order is wanted. Rows are packed without padding, and indexOf
 * does the addressing throughout.
 */
#include "demo/demo_pictures.h"

namespace vanisk::cli {

namespace {

// Widens before multiplying. Called with column 0 and row = height, it gives the pixel count of a
// whole picture.
std::size_t indexOf(int32_t width, int32_t column, int32_t row) {
    return static_cast<std::size_t>(row) * static_cast<std::size_t>(width) + static_cast<std::size_t>(column);
}

}  // namespace

RgbPicture pictureOfFrame(const std::vector<uint32_t>& frame, int32_t width, int32_t height) {
    RgbPicture picture{width, height, frame};
    for (uint32_t& pixel : picture.pixels) pixel &= 0xffffffu;
    return picture;
}

RgbPicture cropPicture(const RgbPicture& picture, int32_t x, int32_t y, int32_t width, int32_t height) {
    RgbPicture out{width, height, std::vector<uint32_t>(indexOf(width, 0, height))};
    for (int32_t row = 0; row < height; ++row) {
        for (int32_t column = 0; column < width; ++column) {
            // The rectangle must lie inside the source, since no coordinate is checked.
            out.pixels[indexOf(width, column, row)] = picture.pixels[indexOf(picture.width, x + column, y + row)];
        }
    }
    return out;
}

RgbPicture enlargePicture(const RgbPicture& picture, int32_t factor) {
    const int32_t width = picture.width * factor;
    const int32_t height = picture.height * factor;
    RgbPicture out{width, height, std::vector<uint32_t>(indexOf(width, 0, height))};
    for (int32_t row = 0; row < height; ++row) {
        for (int32_t column = 0; column < width; ++column) {
            // Integer division picks the source pixel: with factor 3, columns 0 to 2 read column
            // 0.
            out.pixels[indexOf(width, column, row)] =
                picture.pixels[indexOf(picture.width, column / factor, row / factor)];
        }
    }
    return out;
}

RgbPicture sideBySide(const std::vector<RgbPicture>& pictures, int32_t gap) {
    RgbPicture out;
    for (const RgbPicture& picture : pictures) {
        // No gap goes before the first picture.
        out.width += picture.width + (out.width > 0 ? gap : 0);
        if (picture.height > out.height) out.height = picture.height;
    }
    // White shows wherever no picture is copied: in the gaps, and below a picture shorter than the
    // tallest.
    out.pixels.assign(indexOf(out.width, 0, out.height), 0xffffffu);
    int32_t left = 0;
    for (const RgbPicture& picture : pictures) {
        for (int32_t row = 0; row < picture.height; ++row) {
            for (int32_t column = 0; column < picture.width; ++column) {
                out.pixels[indexOf(out.width, left + column, row)] = picture.pixels[indexOf(picture.width, column, row)];
            }
        }
        left += picture.width + gap;
    }
    return out;
}

}  // namespace vanisk::cli
