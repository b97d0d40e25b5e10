// Image sequences: the names a pattern matches, in the order people number
// them, and the pictures read back as written.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "app/cli_error.h"
#include "bitmaps/bmp_writer.h"
#include "images/image_sequence.h"
#include "images/png_reader.h"
#include "images/png_writer.h"
#include "support/test_support.h"

namespace vanisk::cli {
namespace {

namespace fs = std::filesystem;

// Red follows the row, green the column and blue their product, so swapped channels or a turned
// picture show up in a comparison. Row 2, column 3 gives 80, 75, 6, that is 0x504b06. Rows run
// from the top.
std::vector<uint32_t> testPicture(int width, int height) {
    std::vector<uint32_t> pixels;
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column)
            pixels.push_back(static_cast<uint32_t>((row * 40) & 255) << 16 | static_cast<uint32_t>((column * 25) & 255) << 8 |
                             static_cast<uint32_t>((row * column) & 255));
    return pixels;
}

// Packs blue, green, red and a fourth byte into 0xRRGGBB and drops the fourth, so alpha plays no
// part in the comparisons. The byte count has to be a multiple of four.
std::vector<uint32_t> rgbOf(const BgraImage& image) {
    std::vector<uint32_t> pixels;
    for (size_t i = 0; i < image.pixels.size(); i += 4)
        pixels.push_back(static_cast<uint32_t>(image.pixels[i + 2]) << 16 | static_cast<uint32_t>(image.pixels[i + 1]) << 8 |
                         image.pixels[i]);
    return pixels;
}

TEST(ImageSequence, NumbersInNamesSortAsNumbers) {
    // Text order would give shot010a, shot10, shot100, shot2, shot9. Read as numbers, 010 and 10
    // are equal, and what follows the digits has to settle it.
    std::vector<std::string> names = {"shot10.bmp", "shot9.bmp", "shot100.bmp", "shot010a.bmp", "shot2.bmp"};
    std::sort(names.begin(), names.end(), numberedBefore);
    EXPECT_EQ(names, (std::vector<std::string>{"shot2.bmp", "shot9.bmp", "shot10.bmp", "shot010a.bmp", "shot100.bmp"}));
}

TEST(ImageSequence, PatternMatchesFileNamesOnly) {
    const test::TempFolder temp;
    const fs::path folder = temp.path();
    // The files are empty: matching goes by name and does not need a readable picture.
    for (const char* name : {"a1.bmp", "a2.bmp", "a10.bmp", "b1.bmp", "a1.png"}) test::writeFile((folder / name).string(), {});
    const std::string base = folder.string() + "/";
    EXPECT_EQ(expandImagePattern(base + "a*.bmp"),
              (std::vector<std::string>{base + "a1.bmp", base + "a2.bmp", base + "a10.bmp"}));
    // The ? stands for exactly one character, so a10.bmp stays out: after its 1 comes a 0, not the
    // dot.
    EXPECT_EQ(expandImagePattern(base + "?1.*"), (std::vector<std::string>{base + "a1.bmp", base + "a1.png", base + "b1.bmp"}));
    // A pattern that matches nothing is an error, not an empty list.
    EXPECT_THROW(expandImagePattern(base + "c*.bmp"), CliError);
}

TEST(ImageSequence, BmpAndPngPicturesReadBackAsWritten) {
    const test::TempFolder temp;
    const fs::path folder = temp.path();
    const std::vector<uint32_t> pixels = testPicture(13, 7);  // odd width: BMP rows are padded
    test::writeFile((folder / "p.bmp").string(), encodeBmpTopDown(13, 7, pixels));
    test::writeFile((folder / "p.png").string(), pngBytes(13, 7, pixels));
    for (const char* name : {"p.bmp", "p.png"}) {
        const BgraImage image = readSequenceImage((folder / name).string());
        EXPECT_EQ(image.width, 13) << name;
        EXPECT_EQ(image.height, 7) << name;
        EXPECT_EQ(rgbOf(image), pixels) << name;
    }
    test::writeFile((folder / "bad.png").string(), {1, 2, 3});
    // Caught by hand because the message is checked too; without the ADD_FAILURE a read that
    // succeeds would pass unnoticed.
    try {
        readSequenceImage((folder / "bad.png").string());
        ADD_FAILURE() << "no error";
    } catch (const CliError& error) {
        EXPECT_EQ(std::string(error.what()), (folder / "bad.png").string() + ": not a PNG file");
    }
}

TEST(ImageSequence, CompressedPngFromFfmpegReadsLikeItsSource) {
    // Asks ffmpeg for help on its PNG encoder, which fails when ffmpeg cannot be run, and the test
    // is then skipped.
    if (std::system("ffmpeg -hide_banner -loglevel error -h encoder=png >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "ffmpeg is not installed";
    const test::TempFolder temp;
    const fs::path folder = temp.path();
    const std::vector<uint32_t> pixels = testPicture(64, 48);
    test::writeFile((folder / "p.bmp").string(), encodeBmpTopDown(64, 48, pixels));
    for (const char* format : {"rgb24", "rgba", "gray", "pal8"}) {
        const std::string png = (folder / (std::string(format) + ".png")).string();
        const std::string command = "ffmpeg -hide_banner -loglevel error -y -i '" + (folder / "p.bmp").string() +
                                    "' -pix_fmt " + format + " '" + png + "'";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        const BgraImage image = readSequenceImage(png);
        ASSERT_EQ(image.width, 64);
        // Just these two formats keep all 24 bits of colour; a palette holds at most 256 colours
        // and grey has no hue, so their pixels cannot equal the source.
        if (std::string(format) == "rgb24" || std::string(format) == "rgba") {
            EXPECT_EQ(rgbOf(image), pixels) << format;
        }
        // Grey and palette pictures change the colours; they must still decode whole.
        EXPECT_EQ(image.pixels.size(), 64u * 48u * 4u) << format;
        // The first rows alone (the look-ahead's read) are those rows of the
        // whole picture; asked for more than it has, all of it.
        for (const int32_t rows : {1, 17, 47, 48, 60}) {
            const BgraImage top = readSequenceImage(png, rows);
            EXPECT_EQ(top.width, 64);
            // A partial read still reports the full height; the pixel data alone is shorter. For
            // 17 rows that is 64 * 4 * 17 = 4352 bytes, so code using such an image must not take
            // its data size from the height.
            EXPECT_EQ(top.height, 48);
            const std::size_t bytes = 64u * 4u * static_cast<std::size_t>(std::min(rows, 48));
            EXPECT_TRUE(top.pixels == std::vector<uint8_t>(image.pixels.begin(), image.pixels.begin() + bytes))
                << format << " " << rows;
        }
    }
}

}  // namespace
}  // namespace vanisk::cli
