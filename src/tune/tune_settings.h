// The settings the tuning searches, as a plain record of ints, and the
// command-line text that carries them. Which settings they are, their order,
// ranges, steps and built-in values are the filter's settings table's
// (its tune column): a setting searched is a row there, nothing here.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "filter/settings_table.h"

namespace vanisk::tune {

constexpr std::size_t searchedSettingCount() {
    std::size_t count = 0;
    for (const SettingRow& row : kSettingRows) count += row.tune.order >= 0 ? 1 : 0;
    return count;
}
inline constexpr std::size_t kSearchedCount = searchedSettingCount();

// The searched settings' rows, in their tuning order.
constexpr std::array<const SettingRow*, kSearchedCount> searchedRows() {
    std::array<const SettingRow*, kSearchedCount> rows{};
    for (const SettingRow& row : kSettingRows) {
        if (row.tune.order >= 0) rows[static_cast<std::size_t>(row.tune.order)] = &row;
    }
    return rows;
}
inline constexpr std::array<const SettingRow*, kSearchedCount> kSearchedRows = searchedRows();

// A searched setting's place in TuneSettings, by the record field the filter
// keeps it in; a field that is not searched does not compile.
consteval std::size_t searchedIndex(int32_t FilterInstance::*field) {
    const SettingRow& row = settingRow(field);
    if (row.tune.order < 0) throw "not searched";
    return static_cast<std::size_t>(row.tune.order);
}
// The two the search treats apart: the strength decides between correcting
// and rebuilding, and the rectangle blur helps one and hurts the other.
inline constexpr std::size_t kAlpha = searchedIndex(&FilterInstance::alpha);
inline constexpr std::size_t kRectangleBlur = searchedIndex(&FilterInstance::bb);

// The strength at which the filter only corrects: 255, "no interpolation".
constexpr int32_t kFullStrength = 255;

constexpr std::array<int32_t, kSearchedCount> builtInSearchedValues() {
    std::array<int32_t, kSearchedCount> values{};
    for (std::size_t k = 0; k < kSearchedCount; ++k) values[k] = kSearchedRows[k]->builtIn;
    return values;
}

struct TuneSettings {
    // In the searched rows' order; a new record has the built-in values.
    std::array<int32_t, kSearchedCount> values = builtInSearchedValues();

    int32_t& operator[](std::size_t k) { return values[k]; }
    int32_t operator[](std::size_t k) const { return values[k]; }
    friend bool operator==(const TuneSettings&, const TuneSettings&) = default;
};

// The filter's built-in values of these settings (those a new instance
// starts with when no defaults file changes them).
inline constexpr TuneSettings kBuiltInSettings{};

// "--alpha 255 --bb 0 --b2 5 --b3 20 --scene 10 --t1 10 --t2 25 --t3 40".
std::string settingsFlags(const TuneSettings& settings);

// The settings' options and values, for hosts that pass them on one by one.
std::array<std::pair<std::string, std::string>, kSearchedCount> settingsOptions(const TuneSettings& settings);

// True when `option` ("--t1") is one of the searched settings'.
bool isSearchedOption(const std::string& option);

// With strength 255 the filter rebuilds nothing, so the rebuilding settings
// cannot change a pixel: they are set to the built-in values, and settings
// that run alike compare equal.
TuneSettings withoutInertSettings(const TuneSettings& settings);

}  // namespace vanisk::tune
