// The init callback: the first call for every new instance.
#pragma once

#include "abi/host_records.h"
#include "filter/filter_instance.h"
#include "filter/module_defaults.h"

namespace vanisk {

constexpr const char* kDefaultsFileName = "plugins/vanisk/Vanisk.ini";
constexpr const char* kDefaultBitmapName = "plugins/Logo.bmp";

// Seeds the instance's settings from the defaults table: each setting with a
// key takes its entry, the others their fixed start value.
void applyModuleDefaults(FilterInstance& instance, const ModuleDefaults& table);

// Reads the defaults file over moduleDefaults, then seeds the instance.
int VD_CDECL initCallback(FilterActivation* activation, const FilterFunctions* functions);

}  // namespace vanisk
