/*
 * Checks the table-driven list of searched settings from three sides: the rows and their order,
 * the text made from a settings vector, and the reset of settings that have no effect. The
 * expected strings are written out in full, so a changed default, range, order or rebuild mark in
 * the table fails here.
 */
#include "tune/tune_settings.h"

#include <gtest/gtest.h>

namespace vanisk::tune {
namespace {

// Positions are looked up from the member at compile time, so the tests follow a setting when the
// table's order changes.
constexpr std::size_t kBlur2 = searchedIndex(&FilterInstance::b2);
constexpr std::size_t kScene = searchedIndex(&FilterInstance::sceneChange);
constexpr std::size_t kThreshold1 = searchedIndex(&FilterInstance::t1);
constexpr std::size_t kThreshold3 = searchedIndex(&FilterInstance::t3);

// The searched settings are the table's rows with a tune place, in that
// place's order, starting from the rows' built-in values.
TEST(TuneSettings, TheTableDecidesWhatIsSearchedAndInWhichOrder) {
    std::string rows;
    for (const SettingRow* row : kSearchedRows) {
        rows += std::string(row->flag) + " " + std::to_string(row->builtIn) + " 0.." +
                std::to_string(row->tune.maximum) + (row->tune.rebuildOnly ? " rebuild" : "") + "; ";
    }
    EXPECT_EQ(rows,
              "--alpha 0 0..255; --bb 10 0..255; --b2 5 0..255 rebuild; --b3 20 0..255 rebuild; "
              "--scene 10 0..100 rebuild; --t1 10 0..255 rebuild; --t2 25 0..255 rebuild; --t3 40 0..255 rebuild; ");
    for (std::size_t k = 0; k < kSearchedCount; ++k) EXPECT_EQ(kBuiltInSettings[k], kSearchedRows[k]->builtIn);
    EXPECT_TRUE(isSearchedOption("--t2"));
    EXPECT_FALSE(isSearchedOption("--noise"));
    EXPECT_FALSE(isSearchedOption("alpha"));
}

TEST(TuneSettings, FlagsListEverySearchedSettingInOrder) {
    TuneSettings settings;
    settings[kAlpha] = 255;
    settings[kRectangleBlur] = 0;
    settings[kThreshold3] = 7;
    EXPECT_EQ(settingsFlags(settings), "--alpha 255 --bb 0 --b2 5 --b3 20 --scene 10 --t1 10 --t2 25 --t3 7");
    EXPECT_EQ(settingsFlags(kBuiltInSettings), "--alpha 0 --bb 10 --b2 5 --b3 20 --scene 10 --t1 10 --t2 25 --t3 40");
}

TEST(TuneSettings, FullStrengthMakesTheRebuildingSettingsInert) {
    TuneSettings settings;
    settings[kAlpha] = 255;
    settings[kRectangleBlur] = 3;
    settings[kBlur2] = 0;
    settings[kScene] = 50;
    settings[kThreshold1] = 1;
    // At alpha 255 the rebuilding settings return to their built-in values: b2 0 becomes 5, scene
    // 50 becomes 10, t1 1 becomes 10. Only alpha and bb keep what was set.
    TuneSettings expected = kBuiltInSettings;
    expected[kAlpha] = 255;
    expected[kRectangleBlur] = 3;
    EXPECT_EQ(withoutInertSettings(settings), expected);
    // One step below full strength nothing is inert, so the same vector must come back unchanged.
    settings[kAlpha] = 254;
    EXPECT_EQ(withoutInertSettings(settings), settings);
}

}  // namespace
}  // namespace vanisk::tune
