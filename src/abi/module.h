// The module's entry points and its one filter definition.
#pragma once

#include "abi/host_records.h"

namespace vanisk {

constexpr const char* kFilterName = "Vanisk (0.5)";
constexpr const char* kFilterDescription = "That logo has ceased to be!";
constexpr int kFilterDefinitionSize = 72;  // the editor's size of the definition record
constexpr int kModuleVersion = 6;
constexpr int kModuleCompatibleVersion = 4;

extern FilterDefinition filterDefinition;

// The handle the host's register operation returned; null before registration.
extern FilterDefinition* registeredFilter;

}  // namespace vanisk

extern "C" {
int VD_CDECL VirtualdubFilterModuleInit2(vanisk::FilterModule* module, const vanisk::FilterFunctions* functions,
                                         int* version, int* compatibleVersion);
void VD_CDECL VirtualdubFilterModuleDeinit(vanisk::FilterModule* module, const vanisk::FilterFunctions* functions);
}
