/*
 * Runs the vanisk program with its config and info commands and compares exit status, standard
 * output and standard error. The config tests follow a setting from its sources to the printed
 * Config line: built-in defaults, the defaults file, a given line, single options and the logo's
 * file name. The info tests first write a bitmap set into a temporary folder, then check the
 * fields derived from it and whether the filter could start. Status 0 means success, 2 a usage
 * error, and 1 a set that does not load or a start that fails.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/bitmap_sets.h"
#include "support/test_support.h"

namespace vanisk {
namespace {

using test::runVanisk;

// parent_path() drops the trailing slash, so it is put back for the plugin path to be appended.
std::string executableFolder() {
    return std::filesystem::path(test::vaniskExecutable()).parent_path().string() + "/";
}

// Everything after the path, from the comma to the closing bracket. Two of the integers pack three
// bytes each: 661800 is 10 * 65536 + 25 * 256 + 40, and 332810 is 5 * 65536 + 20 * 256 + 10.
const std::string kDefaultNumbers = ",0, 0, 0, 0, 0, 0, 0, 0, 0, 661800, 332810, 230, 0, 10)";

TEST(VaniskConfig, PrintsTheLineOfANewInstance) {
    const test::CommandResult result = runVanisk({"config"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "Config(\"" + executableFolder() + "plugins/Logo.bmp\"" + kDefaultNumbers + "\n");
}

// The program looks for its defaults beside itself, so a copy is run from the temporary folder,
// leaving the real one's folder alone. The file separates names and values by tab or space.
// DEFAULT_T1 replaces the top byte of the first packed integer (10 becomes 20), while the word
// "four" is no number and changes nothing.
TEST(VaniskConfig, ReadsTheDefaultsFileBesideTheExecutable) {
    test::TempFolder folder;
    std::filesystem::create_directories(folder.file("plugins/vanisk"));
    const std::string copy = folder.file("vanisk");
    std::filesystem::copy_file(test::vaniskExecutable(), copy);
    std::filesystem::permissions(copy, std::filesystem::perms::owner_all);
    const std::string ini = "DEFAULT_T1\t20\nDEFAULT_X\t-5\nDEFAULT_BB 300\nDEFAULT_FEATHER four\n";
    test::writeFile(folder.file("plugins/vanisk/Vanisk.ini"), std::vector<uint8_t>(ini.begin(), ini.end()));
    const test::CommandResult result = runVanisk({"config"}, copy);
    EXPECT_EQ(result.status, 0) << result.err;
    // bb 300 keeps its low byte (44) in the packed argument.
    EXPECT_EQ(result.out, "Config(\"" + folder.path() + "/plugins/Logo.bmp\",0, 0, -5, 0, 0, 0, 0, 0, 0, " +
                              std::to_string(20 * 65536 + 25 * 256 + 40) + ", " + std::to_string(5 * 65536 + 20 * 256 + 44) +
                              ", 230, 0, 10)\n");
}

// The second --x wins over the first. A start of 4294967295 comes out as -1, the same 32 bits read
// as signed. --t2 and --bb each replace one byte of a packed integer and leave its neighbours: 25
// becomes 7, and 10 becomes 0.
TEST(VaniskConfig, AppliesSingleSettingsAfterTheLineInOrder) {
    const test::CommandResult result =
        runVanisk({"config", "--config", "Config(\"C:\\\\a\\\\b0.bmp\"" + kDefaultNumbers, "--x", "12", "--x", "13",
                   "--alpha", "200", "--t2", "7", "--bb", "0", "--start", "4294967295", "--side", "4"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "Config(\"C:\\\\a\\\\b0.bmp\",0, 0, 13, 0, -1, 0, 0, 0, 200, " +
                              std::to_string(10 * 65536 + 7 * 256 + 40) + ", " + std::to_string(5 * 65536 + 20 * 256) +
                              ", 230, 4, 10)\n");
}

// No --x or --y is given: 620 and 30 come from the file name. Both bitmaps must exist before the
// run, as the two modes (2, 2) depend on the files found.
TEST(VaniskConfig, LogoDerivesTheModesAndTheNamePosition) {
    test::TempFolder folder;
    const std::string black = folder.file("news_x_620_y_30_0.bmp");
    test::writeBmp(black, test::logoPicture(4, 3, 0, 0x404040));
    test::writeBmp(folder.file("news_x_620_y_30_1.bmp"), test::logoPicture(4, 3, 0xffffff, 0xd0d0d0));
    const test::CommandResult result = runVanisk({"config", "--logo", black});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "Config(\"" + black + "\",2, 2, 620, 30, 0, 0, 0, 0, 0, 661800, 332810, 230, 0, 10)\n");
}

struct UsageCase {
    const char* name;
    std::vector<std::string> arguments;
    int status;
    std::string message;
};

class VaniskUsageErrors : public testing::TestWithParam<UsageCase> {};

TEST_P(VaniskUsageErrors, SayWhatIsWrongOnOneLine) {
    const test::CommandResult result = runVanisk(GetParam().arguments);
    EXPECT_EQ(result.status, GetParam().status);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "vanisk: " + GetParam().message + "\n");
}

// The names go into the test names unchanged, so they may hold no spaces. NoTuneWithItsCap names a
// video that does not exist: the clash of options has to be reported before the file is looked
// for.
INSTANTIATE_TEST_SUITE_P(
    Options, VaniskUsageErrors,
    testing::Values(
        UsageCase{"UnknownOption", {"config", "--colour", "3"}, 2, "config: unknown option --colour"},
        UsageCase{"NotANumber", {"config", "--t1", "ten"}, 2, "--t1: 'ten' is not a number"},
        UsageCase{"OutOfRange", {"config", "--alpha", "256"}, 2, "--alpha: 256 is out of range 0..255"},
        UsageCase{"NegativeBlur", {"config", "--b3", "-1"}, 2, "--b3: -1 is out of range 0..255"},
        UsageCase{"MissingValue", {"config", "--x"}, 2, "--x: a value is missing"},
        UsageCase{"MalformedConfig",
                  {"config", "--config", "Config(\"a0.bmp\",0, 0)"},
                  2,
                  "--config: argument 4 is missing (Config takes a path and 14 integers), found ')'"},
        UsageCase{"NoTuneWithItsCap",
                  {"extract", "--no-tune", "--tune-seconds", "5", "missing.mp4", "logos"},
                  2,
                  "extract: --no-tune and --tune-seconds exclude each other"},
        UsageCase{"UnknownCommand", {"render"}, 2, "unknown command render (try vanisk --help)"},
        UsageCase{"BadSize", {"info", "--size", "12by4"}, 2, "--size: '12by4' is not a frame size like 1920x1080"}),
    [](const testing::TestParamInfo<UsageCase>& p) { return std::string(p.param.name); });

// The expected numbers follow from the pictures: key 0x0a0b0c is 10,11,12, the largest deviation
// is 0x5a - 0x0a = 80, and a row of 5 pixels takes 15 bytes, padded to a stride of 16.
TEST(VaniskInfo, PrintsTheDerivedFieldsAndStarts) {
    test::TempFolder folder;
    test::writeBmp(test::setFile(folder, '0'), test::logoPicture(5, 4, 0x0a0b0c, 0x5a0b0c));
    test::writeBmp(test::setFile(folder, '1'), test::logoPicture(5, 4, 0xf0f1f2, 0xf0f1f2));
    test::writeBmp(test::setFile(folder, '2'), test::maskPicture(5, 4, 1, 2, 1, 3));
    const test::CommandResult result =
        runVanisk({"info", "--logo", test::setFile(folder, '0'), "--x", "3", "--size", "32x16"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out,
              "correctionMode: 2\ninterpMaskKind: 1\nmaskWidth: 5\nmaskHeight: 4\nmaskStride: 16\n"
              "blackKey: 10,11,12\nwhiteKey: 240,241,242\ninterpKey: 0,0,0\nmaxBlackDeviation: 80\n"
              "logoX: 3\nlogoY: 0\nproposedAlpha: 255\nstart: ok\n");
}

struct StartFailureCase {
    const char* name;
    std::vector<std::string> options;
    std::string reason;
};

class VaniskInfoStartFailures : public testing::TestWithParam<StartFailureCase> {};

// A failed start still prints its report on standard output, and standard error repeats the
// reason.
TEST_P(VaniskInfoStartFailures, ExplainWhy) {
    test::TempFolder folder;
    test::writeBmp(test::setFile(folder, '0'), test::logoPicture(6, 4, 0, 0));
    test::Picture mask = test::maskPicture(6, 4, 1, 2, 1, 4);
    // Column 5 is the last of 6, so no unmasked pixel is left to close the run. Row 2 counts from
    // the bottom; from the top of the 4 rows it is row 1, as the message says.
    mask.at(2, 5) = 0xffffff;  // the upper run reaches the right border
    test::writeBmp(test::setFile(folder, '2'), mask);
    std::vector<std::string> arguments{"info", "--logo", test::setFile(folder, '0')};
    arguments.insert(arguments.end(), GetParam().options.begin(), GetParam().options.end());
    const test::CommandResult result = runVanisk(arguments);
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.out.find("start: failed: " + GetParam().reason + "\n"), std::string::npos) << result.out;
    EXPECT_EQ(result.err, "vanisk: start failed: " + GetParam().reason + "\n");
}

// Every case uses the same unenclosed mask, yet the last two report position and size, so those
// checks must come before the mask's.
INSTANTIATE_TEST_SUITE_P(
    Starts, VaniskInfoStartFailures,
    testing::Values(
        StartFailureCase{"MaskNotEnclosed",
                         {"--size", "32x32"},
                         "the mask does not enclose the masked pixel at column 1, row 1 from the top of the bitmap: "
                         "no unmasked pixel to its right inside the bitmap"},
        StartFailureCase{"NegativePosition",
                         {"--x", "-2", "--size", "32x32"},
                         "the logo rectangle at x -2, y 0 lies partly outside the 32x32 frame (the position must not "
                         "be negative)"},
        StartFailureCase{"LogoLargerThanFrame", {"--size", "5x20"}, "the 6x4 logo is larger than the 5x20 frame"}),
    [](const testing::TestParamInfo<StartFailureCase>& p) { return std::string(p.param.name); });

TEST(VaniskInfo, ExplainsABitmapSetThatDoesNotLoad) {
    test::TempFolder folder;
    std::vector<uint8_t> bytes = test::bmpBytes(test::logoPicture(4, 3, 0, 0));
    // Byte 28 is the low byte of the bit count in a BMP header: 14 bytes of file header plus 14
    // into the next.
    bytes[28] = 16;
    test::writeFile(test::setFile(folder, '0'), bytes);
    const test::CommandResult result = runVanisk({"info", "--logo", test::setFile(folder, '0')});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "vanisk: bitmap set " + test::setFile(folder, '0') +
                              ": 16 bits per pixel, only 24-bit bitmaps are supported\n");
}

}  // namespace
}  // namespace vanisk
