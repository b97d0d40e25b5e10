/*
 * Reads the number that follows a marker in a path: "_x_" in "logo_x_-620.bmp" gives -620. Without
 * the marker, `value` keeps what it held.
 */
#include "bitmaps/name_position.h"

#include <cstring>

namespace vanisk {

bool readNamePosition(const char* path, const char* marker, int32_t& value) {
    const char* found = std::strstr(path, marker);
    if (found == nullptr) return false;
    const char* c = found + std::strlen(marker);
    while (*c == ' ' || *c == '\t' || *c == '\n' || *c == '\r' || *c == '\v' || *c == '\f') ++c;
    bool negative = false;
    if (*c == '+' || *c == '-') negative = *c++ == '-';
    int64_t magnitude = 0;
    while (*c >= '0' && *c <= '9') {
        // Saturate: a position of billions is limited to the range anyway.
        if (magnitude < 4294967296LL) magnitude = magnitude * 10 + (*c - '0');
        ++c;
    }
    // The digit loop stops growing the magnitude once it reaches 2^32, so it stays below 43
    // billion and neither the loop nor this negation can overflow 64 bits. The two limits below
    // then make it fit the result.
    int64_t result = negative ? -magnitude : magnitude;
    if (result > INT32_MAX) result = INT32_MAX;
    if (result < INT32_MIN) result = INT32_MIN;
    value = static_cast<int32_t>(result);
    return true;
}

}  // namespace vanisk
