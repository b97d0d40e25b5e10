// Reading PNG pictures of an image sequence: 8-bit grey, grey with alpha,
// RGB, RGBA and palette pictures, not interlaced (what editors export).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "images/image_sequence.h"

namespace vanisk::cli {

// Throws CliError naming the file and what is wrong with it.
BgraImage readPngImage(const std::string& path);

// The zlib stream's data (for the tests); false when the stream is broken or
// its data would grow past `limit` bytes.
bool inflateZlib(const std::vector<uint8_t>& stream, std::vector<uint8_t>& out, size_t limit = SIZE_MAX);

}  // namespace vanisk::cli
