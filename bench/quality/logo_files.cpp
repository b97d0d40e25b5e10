/*
 * Saves a placed logo in the forms other tools need and reads its exact description back. The
 * description keeps opacity and colour as doubles, so reading it loses nothing, while the bitmap
 * set rounds to 8 bits. The black and white bitmaps are the logo computed over 0 and 255, and the
 * same rounded black values are used to choose keys and count uncorrected pixels. Those counts
 * therefore match what the bitmaps contain.
 */
#include "logo_files.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>
#include <stdexcept>

#include "bitmaps/bmp_writer.h"
#include "raw_frames.h"

namespace vanisk::quality {

namespace {

constexpr const char* kMagic = "vanisk-quality-logo";

// Clamps first, because a value outside 0 to 255 would wrap in the cast.
uint8_t rounded(double value) { return static_cast<uint8_t>(std::lround(std::clamp(value, 0.0, 255.0))); }

uint32_t packed(double r, double g, double b) {
    return static_cast<uint32_t>(rounded(r)) << 16 | static_cast<uint32_t>(rounded(g)) << 8 | rounded(b);
}

// Appends the values as they lie in memory, so the file depends on the machine's byte order and on
// its format for T.
template <typename T>
void append(std::vector<uint8_t>& bytes, const T* values, std::size_t count) {
    const auto* raw = reinterpret_cast<const uint8_t*>(values);
    bytes.insert(bytes.end(), raw, raw + count * sizeof(T));
}

}  // namespace

void writeLogoDescription(const BurntLogo& logo, const std::string& path) {
    const Rectangle& r = logo.rectangle;
    const Rectangle& b = logo.box;
    std::ostringstream header;
    // One text line with the geometry, followed by binary data. The reader takes the fields in
    // exactly this order, so both must change together.
    header << kMagic << ' ' << logo.frameWidth << ' ' << logo.frameHeight << ' ' << r.x << ' ' << r.y << ' ' << r.width
           << ' ' << r.height << ' ' << b.x << ' ' << b.y << ' ' << b.width << ' ' << b.height << '\n';
    const std::string text = header.str();
    std::vector<uint8_t> bytes(text.begin(), text.end());
    append(bytes, logo.alpha.data(), logo.alpha.size());
    append(bytes, logo.premultiplied.data(), logo.premultiplied.size());
    // A vector<bool> has no plain array to copy from, so the mask is written as one byte per
    // pixel.
    for (bool masked : logo.mask) bytes.push_back(masked ? 1 : 0);
    writeFile(path, bytes);
}

BurntLogo readLogoDescription(const std::string& path) {
    const std::vector<uint8_t> bytes = readFile(path);
    // The first newline ends the header. Later bytes of the same value belong to the binary data
    // and are not searched.
    const auto newline = std::find(bytes.begin(), bytes.end(), '\n');
    if (newline == bytes.end()) throw std::runtime_error(path + ": not a logo description");
    std::istringstream header(std::string(bytes.begin(), newline));
    std::string magic;
    BurntLogo logo;
    Rectangle& r = logo.rectangle;
    Rectangle& b = logo.box;
    header >> magic >> logo.frameWidth >> logo.frameHeight >> r.x >> r.y >> r.width >> r.height >> b.x >> b.y >> b.width >>
        b.height;
    // One failed field leaves the stream in its failed state, so a single test after the whole
    // line covers a short or malformed header.
    if (!header || magic != kMagic || r.width <= 0 || r.height <= 0) throw std::runtime_error(path + ": not a logo description");
    const std::size_t count = static_cast<std::size_t>(r.width) * r.height;
    const std::size_t start = static_cast<std::size_t>(newline - bytes.begin()) + 1;
    // Four doubles per pixel, one opacity and three colours, plus one mask byte: 50 pixels need
    // 1650 bytes after the header. Demanding the exact size keeps the copies below within the
    // buffer.
    if (bytes.size() != start + count * 4 * sizeof(double) + count) throw std::runtime_error(path + ": wrong size");
    logo.alpha.resize(count);
    logo.premultiplied.resize(count * 3);
    std::memcpy(logo.alpha.data(), bytes.data() + start, count * sizeof(double));
    std::memcpy(logo.premultiplied.data(), bytes.data() + start + count * sizeof(double), count * 3 * sizeof(double));
    const std::size_t maskStart = start + count * 4 * sizeof(double);
    logo.mask.resize(count);
    for (std::size_t i = 0; i < count; ++i) logo.mask[i] = bytes[maskStart + i] != 0;
    return logo;
}

namespace {

// Over black the background adds nothing, so the premultiplied colour is already the captured
// value.
uint32_t overBlack(const BurntLogo& logo, std::size_t i) {
    const double* p = &logo.premultiplied[i * 3];
    return packed(p[0], p[1], p[2]);
}

uint32_t overWhite(const BurntLogo& logo, std::size_t i) {
    const double* p = &logo.premultiplied[i * 3];
    // The share of the white background that shows through, equal for all channels: at opacity 0.8
    // it adds 51 levels.
    const double through = (1.0 - logo.alpha[i]) * 255.0;
    return packed(p[0] + through, p[1] + through, p[2] + through);
}

int level(uint32_t colour, int channel) { return static_cast<int>((colour >> (16 - 8 * channel)) & 0xff); }

}  // namespace

std::size_t uncorrectedPixels(const BurntLogo& logo, const SetKeys& keys) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < logo.alpha.size(); ++i) {
        // Pixels that are masked just as neighbours of the logo, with little or no opacity of
        // their own, are not counted.
        if (!logo.mask[i] || logo.alpha[i] <= kMaskOpacity) continue;
        const uint32_t black = overBlack(logo, i);
        bool skipped = false;
        // Pure red at opacity 0.8 is 0xcc0000 over black. Its green equals that of a key of
        // 0x000000, so the pixel counts; with a key of 0x000101 no channel matches.
        for (int channel = 0; channel < 3; ++channel) skipped = skipped || level(black, channel) == level(keys.black, channel);
        if (skipped) ++count;
    }
    return count;
}

SetKeys keysOffTheLogo(const BurntLogo& logo) {
    constexpr int kLevels = 4;
    // For each channel, how many logo pixels take each of the candidate levels over black.
    std::size_t taken[3][kLevels] = {};
    for (std::size_t i = 0; i < logo.alpha.size(); ++i) {
        if (!logo.mask[i] || logo.alpha[i] <= kMaskOpacity) continue;
        const uint32_t black = overBlack(logo, i);
        for (int channel = 0; channel < 3; ++channel) {
            if (level(black, channel) < kLevels) ++taken[channel][level(black, channel)];
        }
    }
    SetKeys keys;
    keys.black = 0;
    for (int channel = 0; channel < 3; ++channel) {
        int best = 0;
        for (int candidate = 1; candidate < kLevels; ++candidate) {
            // The strict comparison keeps the lower level on a tie, so a channel's key stays 0
            // when no pixel takes level 0. Counts of 5, 2, 0, 0 choose level 2.
            if (taken[channel][candidate] < taken[channel][best]) best = candidate;
        }
        keys.black |= static_cast<uint32_t>(best) << (16 - 8 * channel);
    }
    return keys;
}

std::string writePerfectSet(const BurntLogo& logo, const std::string& folder, const std::string& stem,
                            const SetKeys& keys) {
    const Rectangle& r = logo.rectangle;
    const std::size_t count = static_cast<std::size_t>(r.width) * r.height;
    std::vector<uint32_t> black(count), white(count), mask(count);
    for (std::size_t i = 0; i < count; ++i) {
        // Tests the exact opacity, not the mask: a faint pixel outside the mask still gets its
        // true colour, and a masked pixel without opacity gets the keys.
        const bool clear = logo.alpha[i] <= 0;
        black[i] = clear ? keys.black : overBlack(logo, i);
        white[i] = clear ? keys.white : overWhite(logo, i);
        mask[i] = logo.mask[i] ? 0xffffff : 0x000000;
    }
    // The position in the name is the rectangle's top-left in the frame: stem red at 26, 22 gives
    // red_x_26_y_22_0.bmp.
    const std::string base = folder + "/" + stem + "_x_" + std::to_string(r.x) + "_y_" + std::to_string(r.y) + "_";
    writeFile(base + "0.bmp", encodeBmpTopDown(r.width, r.height, black));
    writeFile(base + "1.bmp", encodeBmpTopDown(r.width, r.height, white));
    writeFile(base + "2.bmp", encodeBmpTopDown(r.width, r.height, mask));
    return base + "0.bmp";
}

void writeFrameMask(const BurntLogo& logo, const std::string& path) {
    const std::string header = "P5\n" + std::to_string(logo.frameWidth) + " " + std::to_string(logo.frameHeight) + "\n255\n";
    std::vector<uint8_t> bytes(header.begin(), header.end());
    const std::size_t start = bytes.size();
    // The whole frame starts black, so the loop below sets just the masked pixels, shifted from
    // rectangle to frame coordinates.
    bytes.resize(start + static_cast<std::size_t>(logo.frameWidth) * logo.frameHeight, 0);
    const Rectangle& r = logo.rectangle;
    for (int32_t row = 0; row < r.height; ++row) {
        for (int32_t column = 0; column < r.width; ++column) {
            if (!logo.mask[logo.index(column, row)]) continue;
            bytes[start + static_cast<std::size_t>(r.y + row) * logo.frameWidth + static_cast<std::size_t>(r.x + column)] = 255;
        }
    }
    writeFile(path, bytes);
}

// The keyed count is worked out here with keys chosen anew from the logo, so it fits the keyed set
// only if that set was written with the keys from keysOffTheLogo.
void writeGeometry(const BurntLogo& logo, const std::string& perfectSet, const std::string& keyedSet,
                   const std::string& path) {
    const Rectangle& r = logo.rectangle;
    const Rectangle& b = logo.box;
    const auto masked = std::count(logo.mask.begin(), logo.mask.end(), true);
    std::ostringstream text;
    text << "RECT_X=" << r.x << "\nRECT_Y=" << r.y << "\nRECT_W=" << r.width << "\nRECT_H=" << r.height << "\nBOX_X=" << b.x
         << "\nBOX_Y=" << b.y << "\nBOX_W=" << b.width << "\nBOX_H=" << b.height << "\nPERFECT_SET='" << perfectSet
         << "'\nUNCORRECTED=" << uncorrectedPixels(logo, SetKeys{}) << "\nKEYED_SET='" << keyedSet << "'\nKEYED_UNCORRECTED="
         << (keyedSet.empty() ? 0 : uncorrectedPixels(logo, keysOffTheLogo(logo))) << "\nMASKED=" << masked << "\n";
    const std::string s = text.str();
    writeFile(path, std::vector<uint8_t>(s.begin(), s.end()));
}

}  // namespace vanisk::quality
