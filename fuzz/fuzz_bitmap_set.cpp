// The bitmap-set loader over arbitrary files. One input describes a set:
//   byte 0      the selector of the named file: 0, 1, 2 or 3 (value % 4)
//   byte 1      which of the four files exist (bit k: the file with selector k)
//   bytes 2, 3  frame width and height, 1 .. 48
//   bytes 4, 5  logoX and logoY, signed
//   bytes 6, 7  feather (signed) and bb
//   then, for each file that exists, in selector order: a 16-bit length
//   and that many bytes of file.
// The set is loaded as the host's explanation does and read as pictures for
// the tuning's logo model, then the instance is started on a frame of that
// size and runs two frames.
#include <string>
#include <vector>

#include "app/cli_error.h"
#include "bitmaps/bitmap_set.h"
#include "plugin/linked_core.h"
#include "fuzz_support.h"
#include "filter/filter_instance.h"
#include "tune/logo_model.h"

namespace {

using vanisk::fuzz::FuzzInput;

std::string setFile(char selector) { return vanisk::fuzz::scratchFolder() + "/logo" + selector + ".bmp"; }

void checkOneLine(const std::string& message) {
    if (message.find('\n') != std::string::npos) vanisk::fuzz::fail("a message spans lines: " + message);
}

// The pictures `vanisk tune` models the logo from: each the set's size, or
// absent; the model built from them covers that size.
void checkSetPictures(vanisk::cli::HostInstance& instance) {
    vanisk::cli::BitmapSetPictures pictures;
    try {
        pictures = vanisk::cli::readBitmapSetPictures(instance);
    } catch (const vanisk::cli::CliError& error) {
        checkOneLine(error.what());
        return;
    }
    const int32_t width = pictures.facts.maskWidth;
    const int32_t height = pictures.facts.maskHeight;
    if (width <= 0 || height <= 0) vanisk::fuzz::fail("a loaded set has no size");
    const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    for (const std::vector<uint32_t>* picture : {&pictures.black, &pictures.white, &pictures.mask})
        if (!picture->empty() && picture->size() != pixels) vanisk::fuzz::fail("a set picture does not have the set's size");
    vanisk::tune::BitmapSetPictures set;
    set.width = width;
    set.height = height;
    set.whiteLevel = pictures.whiteLevel;
    set.black = pictures.black;
    set.white = pictures.white;
    set.mask = pictures.mask;
    vanisk::tune::LogoModel logo;
    if (!vanisk::tune::logoFromBitmaps(set, vanisk::tune::PixelRect{0, 0, 0, 0}, logo).empty()) return;
    if (logo.rect.width != width || logo.rect.height != height || logo.mask.size() != pixels ||
        logo.opacity.size() != pixels * 3 || logo.colour.size() != pixels * 3)
        vanisk::fuzz::fail("the logo model does not cover the set");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    FuzzInput input(data, size);
    const char named = static_cast<char>('0' + input.byte() % 4);
    const uint8_t present = input.byte();
    const int32_t frameWidth = 1 + input.byte() % 48;
    const int32_t frameHeight = 1 + input.byte() % 48;
    const int32_t logoX = static_cast<int8_t>(input.byte());
    const int32_t logoY = static_cast<int8_t>(input.byte());
    const int32_t feather = static_cast<int8_t>(input.byte());
    const int32_t bb = input.byte();
    for (int k = 0; k < 4; ++k) {
        const std::string path = setFile(static_cast<char>('0' + k));
        if (present & (1 << k)) {
            const std::size_t length = input.u16();
            vanisk::fuzz::writeFile(path, input.bytes(length));
        } else {
            vanisk::fuzz::removeFile(path);
        }
    }

    vanisk::cli::HostInstance instance(vanisk::fuzz::pluginModule());
    auto& record = *static_cast<vanisk::FilterInstance*>(instance.record());
    std::snprintf(record.bitmapPath, sizeof record.bitmapPath, "%s", setFile(named).c_str());
    record.logoX = logoX;
    record.logoY = logoY;
    record.feather = feather;
    record.bb = bb;

    const vanisk::cli::BitmapSetFacts facts = vanisk::cli::readBitmapSetFacts(instance);
    if (!facts.loaded) checkOneLine(facts.failure);
    checkSetPictures(instance);
    checkOneLine(vanisk::cli::explainStartFailure(instance, frameWidth, frameHeight));
    if (instance.start(frameWidth, frameHeight) == 0) {
        const std::size_t pixels = static_cast<std::size_t>(frameWidth) * frameHeight;
        std::vector<uint32_t> source(pixels);
        std::vector<uint32_t> destination(pixels);
        for (uint32_t frame = 0; frame < 2; ++frame) {
            for (std::size_t i = 0; i < pixels; ++i) source[i] = static_cast<uint32_t>(i * 2654435761u + frame * 40503u);
            instance.run(source.data(), destination.data(), frame);
        }
    }
    instance.end();
    return 0;
}
