// Reading the fixed noise seed a host passes to the filter.
#pragma once

#include <cstdint>

namespace vanisk::platform {

// True when `text` is a decimal number from 0 to 4294967295; the number goes to `seed`.
inline bool parseSeedText(const char* text, uint32_t& seed) {
    if (text == nullptr || *text == '\0') return false;
    uint64_t value = 0;
    for (const char* c = text; *c != '\0'; ++c) {
        if (*c < '0' || *c > '9') return false;
        value = value * 10 + static_cast<uint64_t>(*c - '0');
        if (value > UINT32_MAX) return false;
    }
    seed = static_cast<uint32_t>(value);
    return true;
}

}  // namespace vanisk::platform
