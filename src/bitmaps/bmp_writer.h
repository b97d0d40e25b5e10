// The bytes of a 24-bit, uncompressed, bottom-up BMP file: the one writer
// beside the reader, for the demo, the extraction, the tests and the fuzz
// targets. Header-only and free of other code, so the Windows test programs
// and the input generators can include it without linking the core.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vanisk {

// `pixelAt(column, row)` gives 0xRRGGBB, row 0 being the bottom of the picture.
template <typename PixelAt>
std::vector<uint8_t> encodeBmp(int width, int height, PixelAt pixelAt) {
    const int stride = (width * 3 + 3) / 4 * 4;
    const std::size_t size = 54 + static_cast<std::size_t>(stride) * static_cast<std::size_t>(height);
    std::vector<uint8_t> bytes(size, 0);
    auto put32 = [&](std::size_t at, uint32_t value) {
        for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
    };
    bytes[0] = 'B';
    bytes[1] = 'M';
    put32(2, static_cast<uint32_t>(size));
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<uint32_t>(width));
    put32(22, static_cast<uint32_t>(height));
    bytes[26] = 1;
    bytes[28] = 24;
    put32(34, static_cast<uint32_t>(stride * height));
    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column) {
            const uint32_t colour = pixelAt(column, row);
            const std::size_t at = 54 + static_cast<std::size_t>(row) * stride + static_cast<std::size_t>(column) * 3;
            bytes[at] = static_cast<uint8_t>(colour);
            bytes[at + 1] = static_cast<uint8_t>(colour >> 8);
            bytes[at + 2] = static_cast<uint8_t>(colour >> 16);
        }
    }
    return bytes;
}

// The same from 0xRRGGBB pixels given top row first, as pictures are made.
inline std::vector<uint8_t> encodeBmpTopDown(int width, int height, const std::vector<uint32_t>& topDown) {
    return encodeBmp(width, height, [&](int column, int row) {
        return topDown[static_cast<std::size_t>(height - 1 - row) * static_cast<std::size_t>(width) +
                       static_cast<std::size_t>(column)];
    });
}

}  // namespace vanisk
