// Persisting an instance's settings as one Config(...) line of the editor's script.
#pragma once

#include <cstdint>

#include "abi/host_records.h"
#include "filter/filter_instance.h"

namespace vanisk {

constexpr int kConfigArgumentCount = 15;  // the path and fourteen integers

// Config argument `argument` (1 .. 14) as the instance's settings fill it.
int32_t packConfigArgument(const FilterInstance& instance, int argument);
int32_t packThresholds(const FilterInstance& instance);
int32_t packBlurs(const FilterInstance& instance);

// Writes the instance's Config line into `buffer`, cut to `bufferLength`
// bytes including the terminator.
void formatConfigLine(const FilterInstance& instance, char* buffer, int bufferLength);

// Sets the instance from the arguments of a Config call. A path longer than
// bitmapPath holds is cut at 1023 characters.
void applyConfigArguments(FilterInstance& instance, const ScriptValue* arguments);

bool VD_CDECL scriptStringCallback(FilterActivation* activation, const FilterFunctions* functions, char* buffer,
                                   int bufferLength);
void VD_CDECL configScriptFunction(void* interpreter, void* activation, ScriptValue* arguments, int argumentCount);

extern const ScriptObject filterScriptObject;

}  // namespace vanisk
