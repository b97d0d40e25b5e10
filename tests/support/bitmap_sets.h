// Bitmap sets written into a folder the way users name them.
#pragma once

#include <string>

#include "support/test_support.h"

namespace vanisk::test {

// The path of the set's file with this selector: <folder>/news<selector>.bmp.
inline std::string setFile(const TempFolder& folder, char selector, const std::string& base = "news") {
    return folder.file(base + selector + ".bmp");
}

// A black bitmap whose key (first pixel) is `key` and whose other pixels are `logo`.
inline Picture logoPicture(int width, int height, uint32_t key, uint32_t logo) {
    Picture picture(width, height, logo);
    picture.at(0, 0) = key;
    return picture;
}

// A mask that keeps everything but the given rectangle of stored rows and columns.
inline Picture maskPicture(int width, int height, int firstRow, int lastRow, int firstColumn, int lastColumn) {
    Picture picture(width, height, 0x000000);
    for (int row = firstRow; row <= lastRow; ++row) {
        for (int column = firstColumn; column <= lastColumn; ++column) picture.at(row, column) = 0xffffff;
    }
    return picture;
}

}  // namespace vanisk::test
