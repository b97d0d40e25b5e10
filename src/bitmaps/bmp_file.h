// Reading one 24-bit BMP file of a bitmap set into memory.
#pragma once

#include <cstdint>

#include "bitmaps/bitmap_load_report.h"
#include "filter/filter_instance.h"

namespace vanisk {

constexpr int kBmpHeadersSize = 54;  // file header (14) and the smallest info header (40)

struct BitmapGeometry {
    int32_t width;
    int32_t height;
    int32_t stride;  // width * 3 raised to a multiple of 4
};

// True when the file exists and can be opened for reading.
bool bitmapFileExists(const char* path);

// Reads the file at `path` into a new block held by `role`, which must be
// empty. The block holds the first S bytes of the file, S being the size its
// header declares (or the file's real size when that is smaller). The file
// must be a 24-bit, uncompressed, bottom-up BMP whose pixel rows lie inside
// the block; with `expected` set its width and height must match it.
// Returns 0 with `found` set, or 1 with the role empty and `report` (when
// given) saying why.
int readBitmapFile(const char* path, MaskBitmap& role, const BitmapGeometry* expected, BitmapGeometry& found,
                   BitmapLoadReport* report);

}  // namespace vanisk
