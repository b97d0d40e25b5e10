// The module-wide table of default settings, keyed by the defaults-file keys
// (the keys and built-in values stand in the settings table).
#pragma once

#include <cstddef>
#include <cstdint>

namespace vanisk {

struct ModuleDefaults {
    int32_t x;
    int32_t y;
    int32_t start;
    int32_t end;
    int32_t fadeIn;
    int32_t fadeOut;
    int32_t alpha;
    int32_t t1;
    int32_t t2;
    int32_t t3;
    int32_t b2;
    int32_t b3;
    int32_t bb;
    int32_t side;
    int32_t scene;
    int32_t white;
    int32_t feather;
    int32_t alphaMinimum;    // lowest alpha the dialog proposes after a file choice
    int32_t alphaTolerance;  // tolerance of that proposal
    int32_t noiseLevel;
};

// The built-in values, before any defaults file.
extern const ModuleDefaults kBuiltInDefaults;

// Lives as long as the module; only the init callback writes it, and it is
// never reset, so a key removed from the file keeps its last value.
extern ModuleDefaults moduleDefaults;

// The entry of a defaults-file key (compared byte for byte), or null.
int32_t* findDefaultEntry(ModuleDefaults& table, const char* key, std::size_t keyLength);

}  // namespace vanisk
