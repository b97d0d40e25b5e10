#include "filter/script_line.h"

#include <cstdio>
#include <cstring>

#include "bitmaps/bitmap_set.h"

namespace vanisk {

namespace {

const ScriptFunctionEntry kScriptFunctions[] = {
    {configScriptFunction, "Config", "0siiiiiiiiiiiiii"},
    {nullptr, nullptr, nullptr},
};

}  // namespace

const ScriptObject filterScriptObject = {nullptr, kScriptFunctions, nullptr};

int32_t packThresholds(const FilterInstance& instance) {
    return (instance.t1 & 255) * 65536 + (instance.t2 & 255) * 256 + (instance.t3 & 255);
}

int32_t packBlurs(const FilterInstance& instance) {
    return (instance.b2 & 255) * 65536 + (instance.b3 & 255) * 256 + (instance.bb & 255);
}

void formatConfigLine(const FilterInstance& instance, char* buffer, int bufferLength) {
    if (buffer == nullptr || bufferLength <= 0) return;
    // Every backslash doubled: the escaped path is at most twice bitmapPath,
    // which a host may hand over full and unterminated, plus a terminator.
    char escapedPath[2 * kBitmapPathSize + 1];
    std::size_t length = 0;
    for (std::size_t i = 0; i < sizeof instance.bitmapPath && instance.bitmapPath[i] != '\0'; ++i) {
        const char c = instance.bitmapPath[i];
        if (c == '\\') escapedPath[length++] = '\\';
        escapedPath[length++] = c;
    }
    escapedPath[length] = '\0';
    std::snprintf(buffer, static_cast<std::size_t>(bufferLength),
                  "Config(\"%s\",%d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d)", escapedPath,
                  instance.correctionMode, instance.interpMaskKind, instance.logoX, instance.logoY,
                  static_cast<int32_t>(instance.startFrame), static_cast<int32_t>(instance.endFrame),
                  static_cast<int32_t>(instance.fadeIn), static_cast<int32_t>(instance.fadeOut), instance.alpha,
                  packThresholds(instance), packBlurs(instance), instance.whiteLevel, instance.side,
                  instance.sceneChange);
}

void applyConfigArguments(FilterInstance& instance, const ScriptValue* arguments) {
    const char* path = *arguments[0].value.string;
    std::snprintf(instance.bitmapPath, sizeof instance.bitmapPath, "%s", path);
    // Only the derived fields are wanted here; the start loads the set again.
    probeBitmapSet(instance);
    instance.correctionMode = arguments[1].value.integer;
    instance.interpMaskKind = arguments[2].value.integer;
    instance.logoX = arguments[3].value.integer;
    instance.logoY = arguments[4].value.integer;
    instance.startFrame = static_cast<uint32_t>(arguments[5].value.integer);
    instance.endFrame = static_cast<uint32_t>(arguments[6].value.integer);
    instance.fadeIn = static_cast<uint32_t>(arguments[7].value.integer);
    instance.fadeOut = static_cast<uint32_t>(arguments[8].value.integer);
    instance.alpha = arguments[9].value.integer;
    const int32_t thresholds = arguments[10].value.integer;
    const int32_t blurs = arguments[11].value.integer;
    instance.whiteLevel = arguments[12].value.integer;
    instance.side = arguments[13].value.integer;
    instance.sceneChange = arguments[14].value.integer;
    instance.t1 = (thresholds >> 16) & 255;
    instance.t2 = (thresholds >> 8) & 255;
    instance.t3 = thresholds & 255;
    instance.b2 = (blurs >> 16) & 255;
    instance.b3 = (blurs >> 8) & 255;
    instance.bb = blurs & 255;
}

bool VD_CDECL scriptStringCallback(FilterActivation* activation, const FilterFunctions*, char* buffer,
                                   int bufferLength) {
    formatConfigLine(*static_cast<const FilterInstance*>(activation->filterData), buffer, bufferLength);
    return true;
}

void VD_CDECL configScriptFunction(void*, void* activation, ScriptValue* arguments, int) {
    FilterActivation* filterActivation = static_cast<FilterActivation*>(activation);
    applyConfigArguments(*static_cast<FilterInstance*>(filterActivation->filterData), arguments);
}

}  // namespace vanisk
