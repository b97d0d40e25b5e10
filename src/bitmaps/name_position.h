// The logo position some bitmap names carry: "_x_620" and "_y_30".
#pragma once

#include <cstdint>

namespace vanisk {

// Finds the first occurrence of `marker` ("_x_" or "_y_") anywhere in the
// path, folders included, and reads the number after it as a decimal integer
// with optional leading blanks and sign, stopping at the first non-digit (no
// digits give 0). Returns false when the marker does not occur.
bool readNamePosition(const char* path, const char* marker, int32_t& value);

}  // namespace vanisk
