// The image sequence's own BMP reader (not the bitmap set's) over arbitrary
// files: the whole input is one frame file. A file is refused with one line
// naming it, or decoded into a picture of the size it declares; a decoded
// picture, written again as a BMP, reads back pixel for pixel.
#include <string>
#include <vector>

#include "app/cli_error.h"
#include "bitmaps/bmp_writer.h"
#include "fuzz_support.h"
#include "images/image_sequence.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string path = vanisk::fuzz::scratchFolder() + "/frame1.bmp";
    vanisk::fuzz::writeFile(path, std::vector<uint8_t>(data, data + size));
    vanisk::cli::BgraImage image;
    try {
        image = vanisk::cli::readSequenceImage(path);
    } catch (const vanisk::cli::CliError& error) {
        const std::string message = error.what();
        if (message.rfind(path + ": ", 0) != 0) vanisk::fuzz::fail("a refusal does not name the file: " + message);
        if (message.find('\n') != std::string::npos) vanisk::fuzz::fail("a refusal spans lines: " + message);
        return 0;
    }
    if (image.width <= 0 || image.height <= 0) vanisk::fuzz::fail("a decoded frame has no size");
    const size_t pixels = static_cast<size_t>(image.width) * static_cast<size_t>(image.height);
    if (image.pixels.size() != pixels * 4) vanisk::fuzz::fail("a decoded frame's pixels do not match its size");
    std::vector<uint32_t> topDown(pixels);
    for (size_t i = 0; i < pixels; ++i) {
        const uint8_t* p = &image.pixels[i * 4];
        if (p[3] != 255) vanisk::fuzz::fail("a decoded pixel is not opaque");
        topDown[i] = static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[0];
    }
    vanisk::fuzz::writeFile(path, vanisk::encodeBmpTopDown(image.width, image.height, topDown));
    const vanisk::cli::BgraImage again = vanisk::cli::readSequenceImage(path);
    if (again.width != image.width || again.height != image.height || again.pixels != image.pixels)
        vanisk::fuzz::fail("a decoded frame written again reads back otherwise");
    return 0;
}
