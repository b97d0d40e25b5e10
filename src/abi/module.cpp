/*
 * Connects the filter to its host through one static definition record and two exported C entry
 * points. The init entry must run first: it registers the record and keeps the pointer the host
 * returns. The deinit entry hands that pointer back for removal.
 */
#include "abi/module.h"

#include "filter/start_end_callbacks.h"
#include "filter/config_callback.h"
#include "filter/script_line.h"
#include "filter/filter_instance.h"
#include "filter/init_callback.h"
#include "filter/run_callback.h"

namespace vanisk {

namespace {

// The host's filter list shows the name; its line keeps the host's own text.
void VD_CDECL describeCallback(const FilterActivation*, const FilterFunctions*, char*) {}

}  // namespace

// The values are positional and must follow FilterDefinition's member order; the nulls after
// initCallback and runCallback leave deinit and outputFormat unset.
FilterDefinition filterDefinition = {
    nullptr,
    nullptr,
    nullptr,
    kFilterName,
    kFilterDescription,
    "The Vanisk developers",
    nullptr,
    static_cast<int32_t>(sizeof(FilterInstance)),
    initCallback,
    nullptr,
    runCallback,
    nullptr,
    configCallback,
    describeCallback,
    startCallback,
    endCallback,
    &filterScriptObject,
    scriptStringCallback,
};

FilterDefinition* registeredFilter = nullptr;

}  // namespace vanisk

extern "C" int VD_CDECL VirtualdubFilterModuleInit2(vanisk::FilterModule* module,
                                                    const vanisk::FilterFunctions* functions, int* version,
                                                    int* compatibleVersion) {
    vanisk::registeredFilter =
        functions->registerFilter(module, &vanisk::filterDefinition, vanisk::kFilterDefinitionSize);
    // When registration yields null, the nonzero result reports failure and both version outputs
    // stay unwritten.
    if (vanisk::registeredFilter == nullptr) return 1;
    *version = vanisk::kModuleVersion;
    *compatibleVersion = vanisk::kModuleCompatibleVersion;
    return 0;
}

extern "C" void VD_CDECL VirtualdubFilterModuleDeinit(vanisk::FilterModule*, const vanisk::FilterFunctions* functions) {
    functions->removeFilter(vanisk::registeredFilter);
}
