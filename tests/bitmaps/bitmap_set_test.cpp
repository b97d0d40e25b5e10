/*
 * Checks loading and probing of sets of bitmap files that lie side by side and differ in one
 * selector character. The tests write small pictures into a temporary folder, put the path of one
 * file into a new instance, load it and compare the fields derived from the files. A return value
 * of 0 means loaded and 1 refused, with the reason in a BitmapLoadReport. Three tables drive the
 * parameterized tests: sibling combinations, refused names and damaged headers.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "bitmaps/bitmap_set.h"
#include "support/bitmap_sets.h"
#include "support/test_support.h"

namespace vanisk {
namespace {

using test::Picture;
using test::setFile;

// Cuts a path that does not fit the fixed buffer. The name failures compare the buffer with the
// whole path afterwards, so even their longest name has to fit.
void setPath(FilterInstance& instance, const std::string& path) {
    std::snprintf(instance.bitmapPath, sizeof instance.bitmapPath, "%s", path.c_str());
}

struct OutcomeCase {
    const char* name;
    char named;             // selector of the file the user names
    const char* siblings;   // selectors of the other files present
    // In the table: 1 when '0' is named and has no white sibling, 2 when '1' is there too, 0 when
    // the named file is '2' or '3'.
    int correctionMode;
    // 1: the mask comes from file '2'; 2: it is derived from the black file because neither '2'
    // nor '3' is there; 3: it comes from file '3'.
    int interpMaskKind;
    char maskFrom;          // selector of the file the mask comes from
};

class BitmapSetOutcomes : public testing::TestWithParam<OutcomeCase> {};

// Each file has its own key colour, so the interpolation key tells which file the mask came from.
uint32_t keyOf(char selector) { return 0x102030u * static_cast<uint32_t>(selector - '0' + 1); }

TEST_P(BitmapSetOutcomes, DerivesModesFromTheSiblingsFound) {
    const OutcomeCase& c = GetParam();
    test::TempFolder folder;
    // The named file joins its siblings, so '0' with "12" writes the files 0, 1 and 2.
    const std::string files = std::string(1, c.named) + c.siblings;
    for (char selector : files) {
        test::writeBmp(setFile(folder, selector), test::logoPicture(4, 3, keyOf(selector), 0x808080));
    }
    test::InstancePtr instance = test::makeInstance();
    setPath(*instance, setFile(folder, c.named));

    ASSERT_EQ(loadBitmapSet(*instance), 0);
    EXPECT_EQ(instance->correctionMode, c.correctionMode);
    EXPECT_EQ(instance->interpMaskKind, c.interpMaskKind);
    // For a mask from '2' the key is 0x102030 × 3 = 0x306090, so red 0x30, green 0x60 and blue
    // 0x90 are expected.
    const uint32_t key = keyOf(c.maskFrom);
    EXPECT_EQ(instance->interpKey.red, static_cast<int>((key >> 16) & 255));
    EXPECT_EQ(instance->interpKey.green, static_cast<int>((key >> 8) & 255));
    EXPECT_EQ(instance->interpKey.blue, static_cast<int>(key & 255));
    // Kind 2 has no file of its own: the mask shares the black file's block, and freeing both
    // separately would free it twice.
    if (c.interpMaskKind == 2) {
        EXPECT_EQ(instance->interpBitmap.fileBlock, instance->blackBitmap.fileBlock);
    }
    // The search for siblings must leave the path the user gave, not the name of the last file
    // tried.
    EXPECT_EQ(std::string(instance->bitmapPath), setFile(folder, c.named));
    EXPECT_EQ(instance->maskWidth, 4);
    EXPECT_EQ(instance->maskHeight, 3);
    // 4 pixels × 3 bytes are 12, already a multiple of four, so this row has no padding.
    EXPECT_EQ(instance->maskStride, 12);
}

// With both '2' and '3' present, '2' gives the mask. The case names become test names, so they
// must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, BitmapSetOutcomes,
    testing::Values(OutcomeCase{"BlackAlone", '0', "", 1, 2, '0'}, OutcomeCase{"BlackWhite", '0', "1", 2, 2, '0'},
                    OutcomeCase{"BlackMask", '0', "2", 1, 1, '2'}, OutcomeCase{"BlackMaskAndThree", '0', "23", 1, 1, '2'},
                    OutcomeCase{"BlackWhiteMask", '0', "12", 2, 1, '2'},
                    OutcomeCase{"AllFour", '0', "123", 2, 1, '2'}, OutcomeCase{"BlackThree", '0', "3", 1, 3, '3'},
                    OutcomeCase{"BlackWhiteThree", '0', "13", 2, 3, '3'},
                    OutcomeCase{"MaskNamedWithBlackPresent", '2', "0", 0, 1, '2'},
                    OutcomeCase{"ExperimentalNamed", '3', "01", 0, 3, '3'}),
    [](const testing::TestParamInfo<OutcomeCase>& p) { return std::string(p.param.name); });

struct FailureCase {
    const char* name;
    std::string relativePath;
    BitmapFailure failure;
};

class BitmapSetNameFailures : public testing::TestWithParam<FailureCase> {};

TEST_P(BitmapSetNameFailures, RejectsTheName) {
    test::TempFolder folder;
    for (char selector : std::string("0123")) {
        test::writeBmp(setFile(folder, selector), test::logoPicture(4, 3, 0, 0x808080));
    }
    // This file exists and has its '0' five characters from the end, just where news0.bmp has it,
    // so only the absent full stop can cause the refusal.
    test::writeBmp(folder.file("news0abcd"), test::logoPicture(4, 3, 0, 0x808080));
    test::InstancePtr instance = test::makeInstance();
    // An empty entry has to reach the loader as an empty path; joined to the folder it would test
    // a different name.
    const std::string path = GetParam().relativePath.empty() ? "" : folder.file(GetParam().relativePath);
    setPath(*instance, path);
    BitmapLoadReport report{};
    EXPECT_EQ(loadBitmapSet(*instance, &report), 1);
    EXPECT_EQ(report.failure, GetParam().failure) << report.detail;
    EXPECT_EQ(std::string(instance->bitmapPath), path);
}

// The white file may be a sibling but cannot name a set. TooLong has 260 + 5 = 265 characters even
// before the folder is added.
INSTANTIATE_TEST_SUITE_P(
    Names, BitmapSetNameFailures,
    testing::Values(FailureCase{"WhiteNamed", "news1.bmp", BitmapFailure::BadSelector},
                    FailureCase{"NoFullStop", "news0abcd", BitmapFailure::NoFullStop},
                    FailureCase{"Missing", "other0.bmp", BitmapFailure::CannotOpen},
                    FailureCase{"TooLong", std::string(260, 'a') + "0.bmp", BitmapFailure::PathTooLong},
                    FailureCase{"Empty", "", BitmapFailure::BadSelector}),
    [](const testing::TestParamInfo<FailureCase>& p) { return std::string(p.param.name); });

TEST(BitmapSet, AnyFourCharacterExtensionLoads) {
    test::TempFolder folder;
    test::writeBmp(folder.file("news0.dib"), test::logoPicture(5, 2, 0, 0x101010));
    test::InstancePtr instance = test::makeInstance();
    setPath(*instance, folder.file("news0.dib"));
    EXPECT_EQ(loadBitmapSet(*instance), 0);
    // 5 pixels × 3 bytes are 15, rounded up to the next multiple of four.
    EXPECT_EQ(instance->maskStride, 16);
}

// The excess counts upwards only. Pixels of 0x10 under a key of 0x20 leave it at 0; one pixel with
// red 0x48 then gives 0x48 − 0x20 = 40, however far its green and blue lie below the key.
TEST(BitmapSet, MeasuresTheLargestExcessOverTheBlackKey) {
    test::TempFolder folder;
    Picture below(3, 2, 0x101010);  // key (0x20,0x20,0x20) never exceeded
    below.at(0, 0) = 0x202020;
    test::writeBmp(setFile(folder, '0'), below);
    test::InstancePtr instance = test::makeInstance();
    setPath(*instance, setFile(folder, '0'));
    ASSERT_EQ(loadBitmapSet(*instance), 0);
    EXPECT_EQ(instance->maxBlackDeviation, 0);

    below.at(1, 2) = 0x480000;  // red 40 above the key, green and blue below it
    test::writeBmp(setFile(folder, '0'), below);
    // The same instance loads again, so the new measurement must replace the 0 of the first load.
    ASSERT_EQ(loadBitmapSet(*instance), 0);
    EXPECT_EQ(instance->maxBlackDeviation, 40);
    EXPECT_EQ(instance->blackKey.red, 0x20);
}

TEST(BitmapSet, ReloadWithoutMaskReleasesTheOldMaskAndSharesTheBlackBlock) {
    test::TempFolder folder;
    test::writeBmp(setFile(folder, '0'), test::logoPicture(4, 3, 0, 0x808080));
    test::writeBmp(setFile(folder, '2'), test::logoPicture(4, 3, 0, 0xffffff));
    test::InstancePtr instance = test::makeInstance();
    setPath(*instance, setFile(folder, '0'));
    ASSERT_EQ(loadBitmapSet(*instance), 0);
    ASSERT_EQ(instance->interpMaskKind, 1);
    // Without this file the next load goes from kind 1 to kind 2 in an instance that already owns
    // a mask block.
    std::remove(setFile(folder, '2').c_str());
    ASSERT_EQ(loadBitmapSet(*instance), 0);  // the old mask block must be freed once (ASan and leak checks see it)
    EXPECT_EQ(instance->interpMaskKind, 2);
    EXPECT_EQ(instance->interpBitmap.fileBlock, instance->blackBitmap.fileBlock);
}

TEST(BitmapSet, WhiteSiblingWithBadSignatureFailsWithModeTwo) {
    test::TempFolder folder;
    test::writeBmp(setFile(folder, '0'), test::logoPicture(4, 3, 0, 0x808080));
    // Six bytes are less than a file header, yet the wrong signature is what must be reported, so
    // it has to be judged before the length.
    test::writeFile(setFile(folder, '1'), {'X', 'M', 0, 0, 0, 0});
    test::InstancePtr instance = test::makeInstance();
    setPath(*instance, setFile(folder, '0'));
    BitmapLoadReport report{};
    EXPECT_EQ(loadBitmapSet(*instance, &report), 1);
    // The mode follows from the white file being found, before its contents are refused, and keeps
    // that value although the load fails.
    EXPECT_EQ(instance->correctionMode, 2);
    EXPECT_EQ(report.failure, BitmapFailure::NotBmp);
    EXPECT_EQ(std::string(report.file), setFile(folder, '1'));
}

// A probe derives modes, keys and deviation as a load does, but must leave all three block
// pointers null.
TEST(BitmapSet, ProbeDerivesTheFieldsAndKeepsNoBlock) {
    test::TempFolder folder;
    test::writeBmp(setFile(folder, '0'), test::logoPicture(6, 2, 0x050505, 0x909090));
    test::writeBmp(setFile(folder, '1'), test::logoPicture(6, 2, 0xfafafa, 0xe0e0e0));
    test::InstancePtr instance = test::makeInstance();
    setPath(*instance, setFile(folder, '0'));
    ASSERT_EQ(probeBitmapSet(*instance), 0);
    EXPECT_EQ(instance->correctionMode, 2);
    EXPECT_EQ(instance->whiteKey.red, 0xfa);
    EXPECT_EQ(instance->maxBlackDeviation, 0x90 - 0x05);
    EXPECT_EQ(instance->blackBitmap.fileBlock, nullptr);
    EXPECT_EQ(instance->whiteBitmap.fileBlock, nullptr);
    EXPECT_EQ(instance->interpBitmap.fileBlock, nullptr);
}

// Files the loader must refuse rather than read outside their block.
struct BadFileCase {
    const char* name;
    int offset;        // byte to patch in a valid 4x3 file (-1: truncate to `value` bytes)
    uint32_t value;
    int width;         // bytes patched: 1, 2 or 4
    BitmapFailure failure;
};

class BitmapFileValidation : public testing::TestWithParam<BadFileCase> {};

TEST_P(BitmapFileValidation, RefusesTheFile) {
    const BadFileCase& c = GetParam();
    // The valid file has 54 bytes of headers and 3 rows of 12 bytes, 90 in all; the table's sizes
    // and offsets are chosen against that number.
    std::vector<uint8_t> bytes = test::bmpBytes(test::logoPicture(4, 3, 0, 0x808080));
    if (c.offset < 0) {
        bytes.resize(c.value);
    } else {
        // Low byte first, as BMP stores its numbers: 4000 is 0x0fa0 and goes in as a0 0f 00 00.
        for (int i = 0; i < c.width; ++i) bytes[c.offset + i] = static_cast<uint8_t>(c.value >> (8 * i));
    }
    test::TempFolder folder;
    test::writeFile(setFile(folder, '0'), bytes);
    test::InstancePtr instance = test::makeInstance();
    setPath(*instance, setFile(folder, '0'));
    BitmapLoadReport report{};
    EXPECT_EQ(loadBitmapSet(*instance, &report), 1);
    EXPECT_EQ(report.failure, c.failure) << report.detail;
    // A refused file must not leave its block in the instance.
    EXPECT_EQ(instance->blackBitmap.fileBlock, nullptr);
}

// A row spoils one thing in a file that is otherwise valid, so the expected reason can only come
// from there. DeclaredSizeBelowPixels keeps all 90 bytes but claims 70, which is enough to refuse
// it.
INSTANTIATE_TEST_SUITE_P(
    Headers, BitmapFileValidation,
    testing::Values(BadFileCase{"BadSignature", 0, 'X', 1, BitmapFailure::NotBmp},
                    BadFileCase{"TruncatedFileHeader", -1, 4, 0, BitmapFailure::Truncated},
                    BadFileCase{"TruncatedInfoHeader", -1, 30, 0, BitmapFailure::Truncated},
                    BadFileCase{"TruncatedPixels", -1, 60, 0, BitmapFailure::Truncated},
                    BadFileCase{"DeclaredSizeBelowPixels", 2, 70, 4, BitmapFailure::Truncated},
                    BadFileCase{"PixelOffsetBeyondFile", 10, 4000, 4, BitmapFailure::Truncated},
                    BadFileCase{"PixelOffsetInsideHeaders", 10, 8, 4, BitmapFailure::Truncated},
                    BadFileCase{"ZeroWidth", 18, 0, 4, BitmapFailure::Unsupported},
                    BadFileCase{"NegativeHeight", 22, static_cast<uint32_t>(-3), 4, BitmapFailure::Unsupported},
                    BadFileCase{"HugeWidth", 18, 0x7fffffff, 4, BitmapFailure::Unsupported},
                    BadFileCase{"ThirtyTwoBit", 28, 32, 2, BitmapFailure::Unsupported},
                    BadFileCase{"EightBit", 28, 8, 2, BitmapFailure::Unsupported},
                    BadFileCase{"Compressed", 30, 1, 4, BitmapFailure::Unsupported},
                    BadFileCase{"CoreHeader", 14, 12, 4, BitmapFailure::Unsupported}),
    [](const testing::TestParamInfo<BadFileCase>& p) { return std::string(p.param.name); });

TEST(BitmapSet, SiblingOfAnotherSizeIsRefused) {
    for (char sibling : {'1', '2'}) {
        // A new folder for each sibling: a '1' left from the first pass would be refused again in
        // the second and hide what happens to '2'.
        test::TempFolder folder;
        test::writeBmp(setFile(folder, '0'), test::logoPicture(4, 3, 0, 0x808080));
        // 3 pixels take 9 bytes, padded to 12 just like 4 pixels, so both files are 90 bytes long
        // and only the width tells them apart.
        test::writeBmp(setFile(folder, sibling), test::logoPicture(3, 3, 0, 0x808080));
        test::InstancePtr instance = test::makeInstance();
        setPath(*instance, setFile(folder, '0'));
        BitmapLoadReport report{};
        EXPECT_EQ(loadBitmapSet(*instance, &report), 1) << sibling;
        EXPECT_EQ(report.failure, BitmapFailure::SizesDiffer) << sibling;
    }
}

TEST(BitmapSet, DeclaredSizeLargerThanTheFileReadsWhatIsThere) {
    std::vector<uint8_t> bytes = test::bmpBytes(test::logoPicture(4, 3, 0, 0x808080));
    // The size field becomes 0x7fffffff while the file has 90 bytes. A claim that is too large is
    // accepted, unlike one that is too small for the pixels.
    bytes[2] = 0xff;
    bytes[3] = 0xff;
    bytes[4] = 0xff;
    bytes[5] = 0x7f;  // claims 2 GiB
    test::TempFolder folder;
    test::writeFile(setFile(folder, '0'), bytes);
    test::InstancePtr instance = test::makeInstance();
    setPath(*instance, setFile(folder, '0'));
    EXPECT_EQ(loadBitmapSet(*instance), 0);
}

}  // namespace
}  // namespace vanisk
