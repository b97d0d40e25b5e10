// Writes the inputs of the cross-build identity check and of the stored
// reference CRCs (tests/ref) into a folder: small logo bitmap sets and raw
// BGRA frames, the same bytes on every run. New files are written after the
// old ones, so the random sequence gives the old files their old bytes.
//   vanisk_identity_inputs FOLDER
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "bitmaps/bmp_writer.h"

namespace {

uint32_t state = 12345;

// A fixed linear congruential sequence: inputs must not depend on the library.
uint32_t nextRandom() {
    state = state * 1103515245u + 12345u;
    return state >> 8;
}

bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}

// A 24-bit bottom-up BMP; `pixel(column, row)` gives 0xRRGGBB, row 0 the bottom.
template <typename PixelOf>
bool writeBmp(const std::string& path, int width, int height, PixelOf pixel) {
    return writeFile(path, vanisk::encodeBmp(width, height, pixel));
}

constexpr int kLogoWidth = 10;
constexpr int kLogoHeight = 7;

bool inLogo(int column, int row) { return column >= 3 && column <= 6 && row >= 2 && row <= 4; }

// Frames with a gradient, texture, and a scene change at each frame of `cuts`.
std::vector<uint8_t> rawFrames(int width, int height, int count, std::vector<int> cuts = {3}) {
    std::vector<uint8_t> bytes;
    for (int frame = 0; frame < count; ++frame) {
        int scene = 0;
        for (int cut : cuts) scene += frame >= cut ? 90 : 0;
        for (int row = 0; row < height; ++row) {
            for (int column = 0; column < width; ++column) {
                bytes.push_back(static_cast<uint8_t>((column * 5 + scene + nextRandom() % 9) & 255));
                bytes.push_back(static_cast<uint8_t>((row * 7 + frame + nextRandom() % 5) & 255));
                bytes.push_back(static_cast<uint8_t>((column * row + scene) & 255));
                bytes.push_back(static_cast<uint8_t>(nextRandom() & 255));
            }
        }
    }
    return bytes;
}

// A smooth scene under a camera moving `pan` pixels right a frame, for the
// motion fill, which borrows what the camera brings into view.
std::vector<uint8_t> pannedFrames(int width, int height, int count, int pan) {
    std::vector<uint8_t> bytes;
    for (int frame = 0; frame < count; ++frame) {
        for (int row = 0; row < height; ++row) {
            for (int column = 0; column < width; ++column) {
                const double x = column + frame * pan;
                const double wave = 60 * std::sin(x * 0.21 + row * 0.05) + 40 * std::sin(x * 0.07 - row * 0.17);
                const int level = 128 + static_cast<int>(wave);
                bytes.push_back(static_cast<uint8_t>(level));
                bytes.push_back(static_cast<uint8_t>(255 - level));
                bytes.push_back(static_cast<uint8_t>((level + row * 2) & 255));
                bytes.push_back(0);
            }
        }
    }
    return bytes;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: vanisk_identity_inputs FOLDER\n");
        return 2;
    }
    const std::string folder = std::string(argv[1]) + "/";
    auto black = [](int column, int row) -> uint32_t {
        return inLogo(column, row) ? 0x404040u + static_cast<uint32_t>(column * 0x0a0000 + row * 0x000c05) : 0;
    };
    auto white = [](int column, int row) -> uint32_t {
        return inLogo(column, row) ? 0xe0e0e0u - static_cast<uint32_t>(row * 0x010203) : 0xffffff;
    };
    auto mask = [](int column, int row) -> uint32_t {
        return column >= 2 && column <= 7 && row >= 1 && row <= 5 ? 0xffffff : 0;
    };
    bool written = true;
    written &= writeBmp(folder + "full0.bmp", kLogoWidth, kLogoHeight, black);
    written &= writeBmp(folder + "full1.bmp", kLogoWidth, kLogoHeight, white);
    written &= writeBmp(folder + "full2.bmp", kLogoWidth, kLogoHeight, mask);
    written &= writeBmp(folder + "plain0.bmp", kLogoWidth, kLogoHeight, black);
    written &= writeBmp(folder + "masked0.bmp", kLogoWidth, kLogoHeight, black);
    written &= writeBmp(folder + "masked2.bmp", kLogoWidth, kLogoHeight, mask);
    written &= writeBmp(folder + "only_3.bmp", kLogoWidth, kLogoHeight, mask);
    written &= writeFile(folder + "frames-48x32.raw", rawFrames(48, 32, 6));
    written &= writeFile(folder + "frames-33x21.raw", rawFrames(33, 21, 4));
    // A larger set, a round logo with a soft edge, for the blurs and the feather band.
    auto roundLogo = [](int column, int row) {
        const int dx = 2 * column - 15;
        const int dy = 2 * row - 11;
        return dx * dx + dy * dy;
    };
    auto largeBlack = [&](int column, int row) -> uint32_t {
        const int distance = roundLogo(column, row);
        return distance < 70 ? 0x503c28u + static_cast<uint32_t>((70 - distance) / 3 * 0x010101) : 0;
    };
    auto largeWhite = [&](int column, int row) -> uint32_t {
        return roundLogo(column, row) < 70 ? 0xd8d0c8u - static_cast<uint32_t>(column * 0x020100) : 0xffffff;
    };
    auto largeMask = [&](int column, int row) -> uint32_t { return roundLogo(column, row) < 90 ? 0xffffff : 0; };
    written &= writeBmp(folder + "large0.bmp", 16, 12, largeBlack);
    written &= writeBmp(folder + "large1.bmp", 16, 12, largeWhite);
    written &= writeBmp(folder + "large2.bmp", 16, 12, largeMask);
    written &= writeBmp(folder + "open0.bmp", kLogoWidth, kLogoHeight, black);
    written &= writeBmp(folder + "open1.bmp", kLogoWidth, kLogoHeight, white);
    written &= writeFile(folder + "frames-48x32-cuts.raw", rawFrames(48, 32, 9, {3, 6}));
    written &= writeFile(folder + "frames-64x48-cuts.raw", rawFrames(64, 48, 8, {2, 5}));
    // A broadcast-sized frame and logo, so that every vector loop runs its
    // body over many blocks and its tail too (300 is no multiple of 8; the
    // ellipse's rows give runs of every length).
    auto ellipse = [](int column, int row) {
        const double dx = (column - 149.5) / 140;
        const double dy = (row - 49.5) / 45;
        return dx * dx + dy * dy;
    };
    auto wideBlack = [&](int column, int row) -> uint32_t {
        const double distance = ellipse(column, row);
        if (distance >= 1) return 0;
        return 0x20140au + static_cast<uint32_t>((1 - distance) * 90) * 0x010101u + static_cast<uint32_t>(column % 7);
    };
    auto wideWhite = [&](int column, int row) -> uint32_t {
        return ellipse(column, row) < 1 ? 0xe8e0d0u - static_cast<uint32_t>(row % 16) * 0x010100u : 0xffffff;
    };
    auto wideMask = [&](int column, int row) -> uint32_t { return ellipse(column, row) < 1.1 ? 0xffffff : 0; };
    written &= writeBmp(folder + "wide0.bmp", 300, 100, wideBlack);
    written &= writeBmp(folder + "wide1.bmp", 300, 100, wideWhite);
    written &= writeBmp(folder + "wide2.bmp", 300, 100, wideMask);
    written &= writeBmp(folder + "widemasked0.bmp", 300, 100, wideBlack);
    written &= writeBmp(folder + "widemasked2.bmp", 300, 100, wideMask);
    written &= writeFile(folder + "frames-1920x1080-cuts.raw", rawFrames(1920, 1080, 4, {2}));
    written &= writeFile(folder + "frames-96x64-pan.raw", pannedFrames(96, 64, 16, 2));
    if (!written) {
        std::fprintf(stderr, "vanisk_identity_inputs: cannot write into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
