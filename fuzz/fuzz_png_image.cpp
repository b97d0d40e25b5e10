// The image sequence's PNG reader over arbitrary files. The whole input is
// the file. A file is refused with one line naming it, or decoded into a
// picture of the size it declares, and its first rows alone into those rows;
// a decoded picture, written again by the project's PNG writer, reads back
// pixel for pixel.
#include <algorithm>
#include <string>
#include <vector>

#include "app/cli_error.h"
#include "fuzz_support.h"
#include "images/png_reader.h"
#include "images/png_writer.h"

namespace {

std::vector<uint32_t> rgbOf(const vanisk::cli::BgraImage& image) {
    std::vector<uint32_t> pixels;
    pixels.reserve(image.pixels.size() / 4);
    for (size_t i = 0; i < image.pixels.size(); i += 4)
        pixels.push_back(static_cast<uint32_t>(image.pixels[i + 2]) << 16 |
                         static_cast<uint32_t>(image.pixels[i + 1]) << 8 | image.pixels[i]);
    return pixels;
}

void checkPicture(const vanisk::cli::BgraImage& image) {
    if (image.width <= 0 || image.height <= 0) vanisk::fuzz::fail("a decoded picture has no size");
    if (image.pixels.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4)
        vanisk::fuzz::fail("a decoded picture's pixels do not match its size");
    for (size_t i = 3; i < image.pixels.size(); i += 4)
        if (image.pixels[i] != 255) vanisk::fuzz::fail("a decoded pixel is not opaque");
}

void checkRefusal(const std::string& path, const vanisk::cli::CliError& error) {
    const std::string message = error.what();
    if (message.rfind(path + ": ", 0) != 0) vanisk::fuzz::fail("a refusal does not name the file: " + message);
    if (message.find('\n') != std::string::npos) vanisk::fuzz::fail("a refusal spans lines: " + message);
}

// The first `rows` rows alone (what the motion fill's look-ahead reads): the
// whole picture's first rows, when that was read; else read or refused by name.
void checkFirstRows(const std::string& path, int32_t rows, const vanisk::cli::BgraImage* whole) {
    vanisk::cli::BgraImage top;
    try {
        top = vanisk::cli::readPngImage(path, rows);
    } catch (const vanisk::cli::CliError& error) {
        checkRefusal(path, error);
        if (whole != nullptr) vanisk::fuzz::fail("the first rows of a picture read whole are refused");
        return;
    }
    const size_t kept = static_cast<size_t>(top.width) * static_cast<size_t>(std::min(rows, top.height)) * 4;
    if (top.width <= 0 || top.height <= 0 || top.pixels.size() != kept)
        vanisk::fuzz::fail("the first rows' pixels do not match the rows asked for");
    if (whole != nullptr && (top.width != whole->width || top.height != whole->height ||
                             !std::equal(top.pixels.begin(), top.pixels.end(), whole->pixels.begin())))
        vanisk::fuzz::fail("the first rows differ from the whole picture's");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string path = vanisk::fuzz::scratchFolder() + "/picture.png";
    vanisk::fuzz::writeFile(path, std::vector<uint8_t>(data, data + size));
    const int32_t rows = 1 + static_cast<int32_t>(size % 37);
    vanisk::cli::BgraImage image;
    try {
        image = vanisk::cli::readPngImage(path);
    } catch (const vanisk::cli::CliError& error) {
        checkRefusal(path, error);
        checkFirstRows(path, rows, nullptr);
        return 0;
    }
    checkPicture(image);
    checkFirstRows(path, rows, &image);
    const std::vector<uint32_t> pixels = rgbOf(image);
    vanisk::fuzz::writeFile(path, vanisk::cli::pngBytes(image.width, image.height, pixels));
    const vanisk::cli::BgraImage again = vanisk::cli::readPngImage(path);
    if (again.width != image.width || again.height != image.height || again.pixels != image.pixels)
        vanisk::fuzz::fail("a decoded picture written again reads back otherwise");
    return 0;
}
