/*
 * Compares the flag text of a settings object with exact strings, and checks which settings fall
 * back to their built-in values once alpha is 255.
 */
#include "tune/tune_settings.h"

#include <gtest/gtest.h>

namespace vanisk::tune {
namespace {

TEST(TuneSettings, FlagsListEverySearchedSettingInOrder) {
    TuneSettings settings;
    settings.alpha = 255;
    settings.bb = 0;
    settings.t3 = 7;
    // Settings left alone still appear, with their built-in values.
    EXPECT_EQ(settingsFlags(settings), "--alpha 255 --bb 0 --b2 5 --b3 20 --scene 10 --t1 10 --t2 25 --t3 7");
    EXPECT_EQ(settingsFlags(kBuiltInSettings), "--alpha 0 --bb 10 --b2 5 --b3 20 --scene 10 --t1 10 --t2 25 --t3 40");
}

TEST(TuneSettings, FullStrengthMakesTheRebuildingSettingsInert) {
    TuneSettings settings;
    settings.alpha = 255;
    settings.bb = 3;
    settings.scene = 50;
    settings.t1 = 1;
    TuneSettings expected = kBuiltInSettings;
    expected.alpha = 255;
    expected.bb = 3;
    EXPECT_EQ(withoutInertSettings(settings), expected);
    // One step below 255 nothing is reset, so the limit is exact.
    settings.alpha = 254;
    EXPECT_EQ(withoutInertSettings(settings), settings);
}

}  // namespace
}  // namespace vanisk::tune
