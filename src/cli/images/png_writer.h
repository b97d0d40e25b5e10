// A minimal PNG writer: 8-bit RGB, no filter, zlib stored blocks. Enough for
// preview and demo pictures without a compression library.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

namespace vanisk::cli {

// Writes `pixels` (0x..RRGGBB, width x height, top row first) as a PNG file;
// returns false when a write failed.
bool writePng(std::FILE* file, int32_t width, int32_t height, const std::vector<uint32_t>& pixels);

// The PNG bytes themselves (for the tests).
std::vector<uint8_t> pngBytes(int32_t width, int32_t height, const std::vector<uint32_t>& pixels);

}  // namespace vanisk::cli
