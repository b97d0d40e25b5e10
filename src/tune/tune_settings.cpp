/*
 * Turns a record of searched settings into flag and value text, recognises those flags, and resets
 * what has no effect at full strength. Each function walks the same row table, whose index k is
 * also the index into the record.
 */
#include "tune/tune_settings.h"

namespace vanisk::tune {

std::array<std::pair<std::string, std::string>, kSearchedCount> settingsOptions(const TuneSettings& settings) {
    std::array<std::pair<std::string, std::string>, kSearchedCount> options;
    for (std::size_t k = 0; k < kSearchedCount; ++k) options[k] = {kSearchedRows[k]->flag, std::to_string(settings[k])};
    return options;
}

std::string settingsFlags(const TuneSettings& settings) {
    std::string text;
    for (const auto& [option, value] : settingsOptions(settings)) {
        if (!text.empty()) text += ' ';
        text += option + ' ' + value;
    }
    return text;
}

bool isSearchedOption(const std::string& option) {
    for (const SettingRow* row : kSearchedRows) {
        if (option == row->flag) return true;
    }
    return false;
}

TuneSettings withoutInertSettings(const TuneSettings& settings) {
    // Below 255 the rebuilding settings still count, so the record goes back as it came.
    if (settings[kAlpha] < kFullStrength) return settings;
    TuneSettings plain = settings;
    for (std::size_t k = 0; k < kSearchedCount; ++k) {
        if (kSearchedRows[k]->tune.rebuildOnly) plain[k] = kBuiltInSettings[k];
    }
    return plain;
}

}  // namespace vanisk::tune
