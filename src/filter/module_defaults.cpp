#include "filter/module_defaults.h"

#include <cstring>

#include "filter/settings_table.h"

namespace vanisk {

// Constant-initialised, so both are ready before any other file's start-up code runs.
constexpr ModuleDefaults kBuiltInDefaults = builtInDefaults();
ModuleDefaults moduleDefaults = kBuiltInDefaults;

int32_t* findDefaultEntry(ModuleDefaults& table, const char* key, std::size_t keyLength) {
    for (const SettingRow& row : kSettingRows) {
        if (row.defaultsKey == nullptr) continue;
        if (std::strlen(row.defaultsKey) == keyLength && std::memcmp(row.defaultsKey, key, keyLength) == 0) {
            return &(table.*row.defaultEntry);
        }
    }
    return nullptr;
}

}  // namespace vanisk
