/*
 * Feeds the defaults reader with text in memory and with files on disk, and checks which table
 * entries change and which keep their value. The in-memory cases start from the built-in table, so
 * an expected feather of 8 or noise level of 2 is the value that stands when the text sets none.
 * The last test runs the init callback and checks the numbers, the empty bitmap fields and the
 * path a new instance receives.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "filter/defaults_file.h"
#include "filter/filter_instance.h"
#include "filter/init_callback.h"
#include "platform/platform.h"
#include "support/test_support.h"

namespace vanisk {
namespace {

// The table is taken by value, so each call starts from a fresh copy and no case sees the entries
// of another.
ModuleDefaults readText(const std::string& text, ModuleDefaults table = kBuiltInDefaults) {
    std::FILE* stream = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
    // Some implementations of fmemopen refuse a buffer of length zero, so empty text is read from
    // an empty temporary file.
    if (text.empty()) stream = std::tmpfile();
    readDefaultsStream(stream, table);
    std::fclose(stream);
    return table;
}

// Both entries are checked in each case, so a key that wrongly changes the other one shows up too.
struct DefaultsCase {
    const char* name;
    std::string text;
    int32_t expectedFeather;
    int32_t expectedNoise;
};

class DefaultsFileCases : public testing::TestWithParam<DefaultsCase> {};

TEST_P(DefaultsFileCases, ReadsPairsLikeFormattedInput) {
    const ModuleDefaults table = readText(GetParam().text);
    EXPECT_EQ(table.feather, GetParam().expectedFeather);
    EXPECT_EQ(table.noiseLevel, GetParam().expectedNoise);
}

// The limits sit right at the edge of 32 bits: 2147483648 is one too large and is ignored, while
// -2147483648 still fits. The overlong key is one word of 315 characters, so the known key at its
// end must not be found. The binary text is given its length of 22 because it contains a zero
// byte, which would otherwise end the string before the key.
INSTANTIATE_TEST_SUITE_P(
    Lines, DefaultsFileCases,
    testing::Values(DefaultsCase{"OnlyLineWithoutLineEnd", "DEFAULT_FEATHER\t4", 4, 2},
                    DefaultsCase{"OnlyLineWithLineEnd", "DEFAULT_FEATHER\t4\n", 4, 2},
                    DefaultsCase{"LowerCaseKeyIgnored", "default_feather\t4\n", 8, 2},
                    DefaultsCase{"WordValueSkippedNextLineTakes", "DEFAULT_FEATHER\tfour\nDEFAULT_NOISE_L\t0\n", 8, 0},
                    DefaultsCase{"ValueOnNextLine", "DEFAULT_FEATHER\n  \n 4", 4, 2},
                    DefaultsCase{"SpacesInsteadOfTab", "DEFAULT_FEATHER    4   DEFAULT_NOISE_L 7", 4, 7},
                    DefaultsCase{"EmptyFile", "", 8, 2},
                    DefaultsCase{"KeyWithoutValueAtEnd", "DEFAULT_NOISE_L 5 DEFAULT_FEATHER", 8, 5},
                    DefaultsCase{"ValueOutOfRangeIgnored", "DEFAULT_FEATHER 2147483648\nDEFAULT_NOISE_L -2147483648", 8,
                                 INT32_MIN},
                    DefaultsCase{"OverlongKeyIgnoredWithItsValue",
                                 std::string(300, 'A') + "DEFAULT_FEATHER 4\nDEFAULT_NOISE_L 3", 8, 3},
                    DefaultsCase{"BinaryGarbage", std::string("\x01\xff\x00\x7f DEFAULT_FEATHER 1", 22), 1, 2}),
    [](const testing::TestParamInfo<DefaultsCase>& p) { return std::string(p.param.name); });

TEST(DefaultsFile, NegativeValuesAreStoredUnchecked) {
    EXPECT_EQ(readText("DEFAULT_X\t-5\n").x, -5);
}

// Each key gets a different number, so two swapped entries can't go unnoticed. The expected table
// is filled by position and compared as raw bytes, so reordering the fields of the struct breaks
// this test.
TEST(DefaultsFile, EveryKeyReachesItsEntry) {
    const ModuleDefaults table = readText(
        "DEFAULT_X 1 DEFAULT_Y 2 DEFAULT_START 3 DEFAULT_END 4 DEFAULT_FADEIN 5 DEFAULT_FADEOUT 6 DEFAULT_ALPHA 7 "
        "DEFAULT_T1 8 DEFAULT_T2 9 DEFAULT_T3 10 DEFAULT_B2 11 DEFAULT_B3 12 DEFAULT_BB 13 DEFAULT_SIDE 14 "
        "DEFAULT_SCENE 15 DEFAULT_WHITE 16 DEFAULT_FEATHER 17 DEFAULT_ALPHA_M 18 DEFAULT_ALPHA_T 19 DEFAULT_NOISE_L 20");
    const ModuleDefaults expected{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
    EXPECT_EQ(std::memcmp(&table, &expected, sizeof table), 0);
}

// The same table goes through three reads: one that sets the entry, one of an emptied file and one
// of a file that doesn't exist. Neither of the last two may put the built-in 10 back.
TEST(DefaultsFile, RemovedKeyKeepsItsLastValueInTheTable) {
    test::TempFolder folder;
    const std::string path = folder.file("Vanisk.ini");
    ModuleDefaults table = kBuiltInDefaults;
    test::writeFile(path, {'D', 'E', 'F', 'A', 'U', 'L', 'T', '_', 'T', '1', '\t', '2', '0', '\n'});
    readDefaultsFile(path.c_str(), table);
    test::writeFile(path, {});
    readDefaultsFile(path.c_str(), table);
    EXPECT_EQ(table.t1, 20);
    readDefaultsFile(folder.file("missing.ini").c_str(), table);
    EXPECT_EQ(table.t1, 20);
}

TEST(InitCallback, SeedsANewInstanceFromTheBuiltInDefaults) {
    test::InstancePtr instance = test::makeInstance();
    FilterActivation activation{};
    activation.filterData = instance.get();
    ASSERT_EQ(initCallback(&activation, nullptr), 0);

    EXPECT_EQ(instance->t1, 10);
    EXPECT_EQ(instance->t2, 25);
    EXPECT_EQ(instance->t3, 40);
    EXPECT_EQ(instance->b2, 5);
    EXPECT_EQ(instance->b3, 20);
    EXPECT_EQ(instance->bb, 10);
    EXPECT_EQ(instance->sceneChange, 10);
    EXPECT_EQ(instance->whiteLevel, 230);
    EXPECT_EQ(instance->feather, 8);
    EXPECT_EQ(instance->noiseLevel, 2);
    EXPECT_EQ(instance->alpha, 0);
    EXPECT_EQ(instance->side, 0);
    EXPECT_EQ(instance->logoX, 0);
    EXPECT_EQ(instance->logoY, 0);
    EXPECT_EQ(instance->startFrame, 0u);
    EXPECT_EQ(instance->endFrame, 0u);
    EXPECT_EQ(instance->fadeIn, 0u);
    EXPECT_EQ(instance->fadeOut, 0u);
    EXPECT_EQ(instance->debugOutput, 0);
    EXPECT_EQ(instance->correctionMode, 0);
    EXPECT_EQ(instance->interpMaskKind, 0);
    // A new instance must start without blocks, since nothing has been loaded for it yet.
    EXPECT_EQ(instance->blackBitmap.fileBlock, nullptr);
    EXPECT_EQ(instance->keepMask, nullptr);

    char folder[4096];
    ASSERT_TRUE(platform::hostFolder(folder, sizeof folder));
    // The folder has to end in its separator, because the rest of the path is appended directly.
    EXPECT_EQ(std::string(instance->bitmapPath), std::string(folder) + "plugins/Logo.bmp");
}

}  // namespace
}  // namespace vanisk
