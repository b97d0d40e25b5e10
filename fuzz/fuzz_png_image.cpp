// The image sequence's PNG reader over arbitrary files. The whole input is
// the file. A file is refused with one line naming it, or decoded into a
// picture of the size it declares; a decoded picture, written again by the
// project's PNG writer, reads back pixel for pixel.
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string path = vanisk::fuzz::scratchFolder() + "/picture.png";
    vanisk::fuzz::writeFile(path, std::vector<uint8_t>(data, data + size));
    vanisk::cli::BgraImage image;
    try {
        image = vanisk::cli::readPngImage(path);
    } catch (const vanisk::cli::CliError& error) {
        const std::string message = error.what();
        if (message.rfind(path + ": ", 0) != 0) vanisk::fuzz::fail("a refusal does not name the file: " + message);
        if (message.find('\n') != std::string::npos) vanisk::fuzz::fail("a refusal spans lines: " + message);
        return 0;
    }
    checkPicture(image);
    const std::vector<uint32_t> pixels = rgbOf(image);
    vanisk::fuzz::writeFile(path, vanisk::cli::pngBytes(image.width, image.height, pixels));
    const vanisk::cli::BgraImage again = vanisk::cli::readPngImage(path);
    if (again.width != image.width || again.height != image.height || again.pixels != image.pixels)
        vanisk::fuzz::fail("a decoded picture written again reads back otherwise");
    return 0;
}
