// Settings, a valid bitmap set and frames, all from the input, through the
// host's Config call, the start callback and the run callback. Layout:
//   bytes 0, 1  frame width and height, 1 .. 24
//   bytes 2, 3  logo width and height, 1 .. 16
//   byte 4      bit 0 a white bitmap, bit 1 a mask bitmap, bit 2 the mask is
//               the experimental one (3), bit 3 the mask file is named instead
//               of the black one, bit 4 debug trace on, bit 5 six more
//               settings follow noise: t1, t2, t3, b2, b3, bb of any value,
//               as the defaults file can set them (the line keeps 8 bits)
//   byte 5      frames to run, 1 .. 4, and byte 6 the first frame number
//   then the fourteen Config integers and feather and noise, each one byte
//   (small values) or, with its high bit set, four more bytes (any value);
//   then one byte per logo pixel of the black bitmap (below 128: the key),
//   one per pixel of the white bitmap, one bit per pixel of the mask;
//   the rest fills the frames, repeated as needed.
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "filter/filter_instance.h"

namespace {

using vanisk::fuzz::FuzzInput;

std::string setFile(char selector) { return vanisk::fuzz::scratchFolder() + "/run" + selector + ".bmp"; }

// A logo picture from one byte per pixel: below 128 the key colour, else a
// grey of that level. The first stored pixel is always the key.
std::vector<uint32_t> logoPixels(FuzzInput& input, int count, uint32_t key) {
    std::vector<uint32_t> pixels(static_cast<std::size_t>(count), key);
    for (int i = 0; i < count; ++i) {
        const uint32_t level = input.byte();
        if (i > 0 && level >= 128) pixels[i] = level * 0x010101u;
    }
    return pixels;
}

std::vector<uint32_t> maskPixels(FuzzInput& input, int count) {
    std::vector<uint32_t> pixels(static_cast<std::size_t>(count), 0xffffffu);
    uint8_t bits = 0;
    for (int i = 0; i < count; ++i) {
        if (i % 8 == 0) bits = input.byte();
        if (i > 0 && (bits >> (i % 8) & 1)) pixels[i] = 0xff0000u;
    }
    return pixels;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    FuzzInput input(data, size);
    const int32_t frameWidth = 1 + input.byte() % 24;
    const int32_t frameHeight = 1 + input.byte() % 24;
    const int logoWidth = 1 + input.byte() % 16;
    const int logoHeight = 1 + input.byte() % 16;
    const uint8_t flags = input.byte();
    const int frames = 1 + input.byte() % 4;
    const uint32_t firstFrame = input.byte();

    vanisk::cli::ConfigArguments arguments{};
    for (int32_t& integer : arguments.integers) integer = input.setting();
    const int32_t feather = input.setting();
    const int32_t noise = input.setting();
    int32_t unpacked[6] = {};
    if (flags & 32) {
        for (int32_t& value : unpacked) value = input.setting();
    }

    const int logoPixelCount = logoWidth * logoHeight;
    const std::vector<uint32_t> black = logoPixels(input, logoPixelCount, 0x101010u);
    const std::vector<uint32_t> white = logoPixels(input, logoPixelCount, 0xf0f0f0u);
    const std::vector<uint32_t> mask = maskPixels(input, logoPixelCount);
    const char maskSelector = (flags & 4) ? '3' : '2';
    vanisk::fuzz::writeFile(setFile('0'), vanisk::fuzz::bmpBytes(logoWidth, logoHeight, black));
    if (flags & 1) {
        vanisk::fuzz::writeFile(setFile('1'), vanisk::fuzz::bmpBytes(logoWidth, logoHeight, white));
    } else {
        vanisk::fuzz::removeFile(setFile('1'));
    }
    vanisk::fuzz::removeFile(setFile('2'));
    vanisk::fuzz::removeFile(setFile('3'));
    if (flags & 2) vanisk::fuzz::writeFile(setFile(maskSelector), vanisk::fuzz::bmpBytes(logoWidth, logoHeight, mask));
    arguments.path = setFile((flags & 8) && (flags & 2) ? maskSelector : '0');

    std::vector<uint8_t> frameBytes = input.rest();
    if (frameBytes.empty()) frameBytes.push_back(0);

    vanisk::cli::HostInstance instance(vanisk::fuzz::pluginModule());
    instance.applyConfig(arguments);
    auto& record = *static_cast<vanisk::FilterInstance*>(instance.record());
    record.feather = feather;
    record.noiseLevel = noise;
    if (flags & 32) {
        record.t1 = unpacked[0];
        record.t2 = unpacked[1];
        record.t3 = unpacked[2];
        record.b2 = unpacked[3];
        record.b3 = unpacked[4];
        record.bb = unpacked[5];
    }
    if (flags & 16) {
        setenv("VANISK_TRACE", (vanisk::fuzz::scratchFolder() + "/trace.txt").c_str(), 1);
        record.debugOutput = 1;
    }
    if (instance.start(frameWidth, frameHeight) == 0) {
        const std::size_t pixels = static_cast<std::size_t>(frameWidth) * frameHeight;
        std::vector<uint32_t> source(pixels);
        std::vector<uint32_t> destination(pixels);
        std::size_t next = 0;
        for (int frame = 0; frame < frames; ++frame) {
            for (uint32_t& pixel : source) {
                pixel = 0;
                for (int b = 0; b < 4; ++b) pixel |= static_cast<uint32_t>(frameBytes[next++ % frameBytes.size()]) << (8 * b);
            }
            instance.run(source.data(), destination.data(), firstFrame + static_cast<uint32_t>(frame));
        }
    }
    instance.end();
    return 0;
}
