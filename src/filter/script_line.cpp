#include "filter/script_line.h"

#include <cstdio>
#include <cstring>

#include "bitmaps/bitmap_set.h"
#include "filter/settings_table.h"

namespace vanisk {

namespace {

static_assert(configArgumentCount() == kConfigArgumentCount, "the table fills every argument of the line");

// "0" (returns nothing), "s" (the path), then one "i" per integer argument.
constexpr char kConfigSignature[] = "0siiiiiiiiiiiiii";
static_assert(sizeof kConfigSignature == 2 + kConfigArgumentCount, "one letter per Config argument");

const ScriptFunctionEntry kScriptFunctions[] = {
    {configScriptFunction, "Config", kConfigSignature},
    {nullptr, nullptr, nullptr},
};

// Longest line: the name, the path with every backslash doubled, and the
// integers at up to eleven characters and two separators each.
constexpr std::size_t kLongestLine = 16 + 2 * kBitmapPathSize + 13 * kConfigArgumentCount;

}  // namespace

const ScriptObject filterScriptObject = {nullptr, kScriptFunctions, nullptr};

int32_t packConfigArgument(const FilterInstance& instance, int argument) {
    int32_t packed = 0;
    for (const SettingRow& row : kSettingRows) {
        if (row.line.argument == argument && hasField(row)) {
            packed = argumentWithValue(packed, row.line, settingBits(instance, row));
        }
    }
    return packed;
}

int32_t packThresholds(const FilterInstance& instance) {
    return packConfigArgument(instance, settingRow(&FilterInstance::t1).line.argument);
}

int32_t packBlurs(const FilterInstance& instance) {
    return packConfigArgument(instance, settingRow(&FilterInstance::b2).line.argument);
}

void formatConfigLine(const FilterInstance& instance, char* buffer, int bufferLength) {
    if (buffer == nullptr || bufferLength <= 0) return;
    char line[kLongestLine];
    std::size_t length = 0;
    auto append = [&](const char* text) {
        const std::size_t size = std::strlen(text);
        std::memcpy(line + length, text, size);
        length += size;
    };
    append("Config(\"");
    // Every backslash doubled. A host may hand over bitmapPath full and
    // unterminated, so the copy stops at its end.
    for (std::size_t i = 0; i < sizeof instance.bitmapPath && instance.bitmapPath[i] != '\0'; ++i) {
        const char c = instance.bitmapPath[i];
        if (c == '\\') line[length++] = '\\';
        line[length++] = c;
    }
    append("\",");
    for (int argument = 1; argument < kConfigArgumentCount; ++argument) {
        char number[16];
        std::snprintf(number, sizeof number, argument == 1 ? "%d" : ", %d", packConfigArgument(instance, argument));
        append(number);
    }
    append(")");
    line[length] = '\0';
    // Cut to the host's buffer, terminator included.
    std::snprintf(buffer, static_cast<std::size_t>(bufferLength), "%s", line);
}

void applyConfigArguments(FilterInstance& instance, const ScriptValue* arguments) {
    const char* path = *arguments[0].value.string;
    std::snprintf(instance.bitmapPath, sizeof instance.bitmapPath, "%s", path);
    // Only the derived fields are wanted here; the start loads the set again.
    // The modes the load derives give way to those of the line below.
    probeBitmapSet(instance);
    for (const SettingRow& row : kSettingRows) {
        if (row.line.argument <= 0 || !hasField(row)) continue;
        setSettingBits(instance, row, valueFromArgument(arguments[row.line.argument].value.integer, row.line));
    }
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
