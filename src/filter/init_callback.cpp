#include "filter/init_callback.h"

#include <cstring>

#include "filter/defaults_file.h"
#include "filter/host_paths.h"
#include "filter/settings_table.h"

namespace vanisk {

void applyModuleDefaults(FilterInstance& instance, const ModuleDefaults& table) {
    for (const SettingRow& row : kSettingRows) {
        if (!hasField(row)) continue;
        const int32_t value = row.defaultEntry != nullptr ? table.*row.defaultEntry : row.builtIn;
        setSettingBits(instance, row, static_cast<uint32_t>(value));
    }
    // Derived by a bitmap load; a new instance has loaded none.
    instance.maxBlackDeviation = 0;
}

int VD_CDECL initCallback(FilterActivation* activation, const FilterFunctions*) {
    FilterInstance& instance = *static_cast<FilterInstance*>(activation->filterData);

    // The platform's path limit bounds both composed paths; a path that does
    // not fit leaves the defaults unread and the bitmap path empty.
    char defaultsPath[kBitmapPathSize];
    composeHostPath(instance.bitmapPath, sizeof instance.bitmapPath, kDefaultBitmapName);
    if (composeHostPath(defaultsPath, sizeof defaultsPath, kDefaultsFileName)) {
        readDefaultsFile(defaultsPath, moduleDefaults);
    }
    applyModuleDefaults(instance, moduleDefaults);
    return 0;
}

}  // namespace vanisk
