#include "filter/init_callback.h"

#include <cstring>

#include "filter/defaults_file.h"
#include "filter/host_paths.h"

namespace vanisk {

void applyModuleDefaults(FilterInstance& instance, const ModuleDefaults& table) {
    instance.logoX = table.x;
    instance.logoY = table.y;
    instance.alpha = table.alpha;
    instance.debugOutput = 0;
    instance.fadeOut = static_cast<uint32_t>(table.fadeOut);
    instance.side = table.side;
    instance.startFrame = static_cast<uint32_t>(table.start);
    instance.endFrame = static_cast<uint32_t>(table.end);
    instance.fadeIn = static_cast<uint32_t>(table.fadeIn);
    instance.t1 = table.t1;
    instance.t2 = table.t2;
    instance.t3 = table.t3;
    instance.b2 = table.b2;
    instance.b3 = table.b3;
    instance.bb = table.bb;
    instance.sceneChange = table.scene;
    instance.interpMaskKind = 0;
    instance.correctionMode = 0;
    instance.whiteLevel = table.white;
    instance.feather = table.feather;
    instance.maxBlackDeviation = 0;
    instance.noiseLevel = table.noiseLevel;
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
