// Reading PNG pictures of an image sequence: 8-bit grey, grey with alpha,
// RGB, RGBA and palette pictures, not interlaced (what editors export).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "images/image_sequence.h"

namespace vanisk::cli {

// Throws CliError naming the file and what is wrong with it. With `rows`
// (1 or more), only the picture's first rows are inflated and kept in
// `pixels`: width and height stay the whole picture's, and what lies beyond
// those rows is not checked.
BgraImage readPngImage(const std::string& path, int32_t rows = 0);

}  // namespace vanisk::cli
