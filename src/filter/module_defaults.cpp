#include "filter/module_defaults.h"

#include <cstring>

namespace vanisk {

ModuleDefaults moduleDefaults = kBuiltInDefaults;

namespace {

struct DefaultKey {
    const char* name;
    int32_t ModuleDefaults::*entry;
};

constexpr DefaultKey kDefaultKeys[] = {
    {"DEFAULT_X", &ModuleDefaults::x},
    {"DEFAULT_Y", &ModuleDefaults::y},
    {"DEFAULT_START", &ModuleDefaults::start},
    {"DEFAULT_END", &ModuleDefaults::end},
    {"DEFAULT_FADEIN", &ModuleDefaults::fadeIn},
    {"DEFAULT_FADEOUT", &ModuleDefaults::fadeOut},
    {"DEFAULT_ALPHA", &ModuleDefaults::alpha},
    {"DEFAULT_T1", &ModuleDefaults::t1},
    {"DEFAULT_T2", &ModuleDefaults::t2},
    {"DEFAULT_T3", &ModuleDefaults::t3},
    {"DEFAULT_B2", &ModuleDefaults::b2},
    {"DEFAULT_B3", &ModuleDefaults::b3},
    {"DEFAULT_BB", &ModuleDefaults::bb},
    {"DEFAULT_SIDE", &ModuleDefaults::side},
    {"DEFAULT_SCENE", &ModuleDefaults::scene},
    {"DEFAULT_WHITE", &ModuleDefaults::white},
    {"DEFAULT_FEATHER", &ModuleDefaults::feather},
    {"DEFAULT_ALPHA_M", &ModuleDefaults::alphaMinimum},
    {"DEFAULT_ALPHA_T", &ModuleDefaults::alphaTolerance},
    {"DEFAULT_NOISE_L", &ModuleDefaults::noiseLevel},
};

}  // namespace

int32_t* findDefaultEntry(ModuleDefaults& table, const char* key, std::size_t keyLength) {
    for (const DefaultKey& candidate : kDefaultKeys) {
        if (std::strlen(candidate.name) == keyLength && std::memcmp(candidate.name, key, keyLength) == 0) {
            return &(table.*candidate.entry);
        }
    }
    return nullptr;
}

}  // namespace vanisk
