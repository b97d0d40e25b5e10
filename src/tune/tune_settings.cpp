/*
 * Turns a settings record into option and value text by walking kTuneParameters, so a setting
 * added to that table appears in both text forms, and folds settings that run alike into one
 * record.
 */
#include "tune/tune_settings.h"

namespace vanisk::tune {

std::array<std::pair<std::string, std::string>, kTuneParameters.size()> settingsOptions(const TuneSettings& settings) {
    std::array<std::pair<std::string, std::string>, kTuneParameters.size()> options;
    for (std::size_t k = 0; k < kTuneParameters.size(); ++k) {
        options[k] = {kTuneParameters[k].option, std::to_string(settings.*kTuneParameters[k].field)};
    }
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

TuneSettings withoutInertSettings(const TuneSettings& settings) {
    // Alpha 254 with t1 at 7 comes back unchanged; at 255 t1 returns to 10, and only alpha and bb
    // keep their values.
    if (settings.alpha < 255) return settings;
    TuneSettings plain = kBuiltInSettings;
    plain.alpha = settings.alpha;
    plain.bb = settings.bb;
    return plain;
}

}  // namespace vanisk::tune
