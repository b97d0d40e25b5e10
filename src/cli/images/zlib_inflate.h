// Inflating a zlib stream (RFC 1950 around RFC 1951's deflate), as PNG
// pictures hold their rows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vanisk::cli {

// Appends the stream's data to `out`; false when the stream is broken or its
// data would grow past `limit` bytes. With `partial`, the first `limit` bytes
// alone are wanted: the stream's end need not come.
bool inflateZlib(const std::vector<uint8_t>& stream, std::vector<uint8_t>& out, size_t limit = SIZE_MAX,
                 bool partial = false);

}  // namespace vanisk::cli
