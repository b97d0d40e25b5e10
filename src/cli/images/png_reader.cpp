#include "images/png_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <memory>

#include "app/cli_error.h"
#include "images/image_file_bytes.h"
#include "images/zlib_inflate.h"

namespace vanisk::cli {

namespace {

uint32_t big32(const uint8_t* bytes) {
    return (static_cast<uint32_t>(bytes[0]) << 24) | (bytes[1] << 16) | (bytes[2] << 8) | bytes[3];
}

// Picks the neighbour closest to a + b - c, with ties going to a, then b; the encoder uses the
// same order. For a = 10, b = 20, c = 15 the estimate is 15, so c is chosen.
int paeth(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) return a;
    return pb <= pc ? b : c;
}

// One row's bytes from its filtered bytes `in` and the row above, `up` (zeros
// above the first); false for a filter PNG does not have. Each filter has a
// loop of its own: the first pixel's bytes have no left neighbour (0).
bool unfilterRow(int filter, const uint8_t* in, const uint8_t* up, uint8_t* row, size_t stride, int channels) {
    const size_t first = std::min(static_cast<size_t>(channels), stride);
    switch (filter) {
        case 0: std::memcpy(row, in, stride); return true;
        case 1:
            std::memcpy(row, in, first);
            for (size_t i = first; i < stride; ++i) row[i] = static_cast<uint8_t>(in[i] + row[i - channels]);
            return true;
        case 2:
            for (size_t i = 0; i < stride; ++i) row[i] = static_cast<uint8_t>(in[i] + up[i]);
            return true;
        case 3:
            for (size_t i = 0; i < first; ++i) row[i] = static_cast<uint8_t>(in[i] + up[i] / 2);
            for (size_t i = first; i < stride; ++i) row[i] = static_cast<uint8_t>(in[i] + (row[i - channels] + up[i]) / 2);
            return true;
        case 4:
            // With no left neighbour the Paeth predictor is the byte above.
            for (size_t i = 0; i < first; ++i) row[i] = static_cast<uint8_t>(in[i] + up[i]);
            for (size_t i = first; i < stride; ++i)
                row[i] = static_cast<uint8_t>(in[i] + paeth(row[i - channels], up[i], up[i - channels]));
            return true;
        default: return false;
    }
}

// A row of grey, grey and alpha, RGB or RGBA pixels as B, G, R, 255.
void toBgra(const uint8_t* in, uint32_t width, int channels, uint8_t* out) {
    for (uint32_t x = 0; x < width; ++x, in += channels, out += 4) {
        const bool colour = channels >= 3;
        out[0] = colour ? in[2] : in[0];
        out[1] = colour ? in[1] : in[0];
        out[2] = in[0];
        out[3] = 255;
    }
}

// A row of palette indices as B, G, R, 255; false at an index the palette lacks.
bool paletteToBgra(const uint8_t* in, uint32_t width, const std::vector<uint8_t>& palette, uint8_t* out) {
    const size_t colours = palette.size() / 3;
    for (uint32_t x = 0; x < width; ++x, out += 4) {
        const size_t index = in[x];
        if (index >= colours) return false;
        out[0] = palette[index * 3 + 2];
        out[1] = palette[index * 3 + 1];
        out[2] = palette[index * 3];
        out[3] = 255;
    }
    return true;
}

}  // namespace

BgraImage readPngImage(const std::string& path, int32_t rows) {
    const std::vector<uint8_t> bytes = readImageFileBytes(path);
    static constexpr uint8_t kSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
    if (bytes.size() < 8 || std::memcmp(bytes.data(), kSignature, 8) != 0) throw CliError(path + ": not a PNG file");
    uint32_t width = 0, height = 0;
    int depth = 0, colour = -1, interlace = 0;
    std::vector<uint8_t> palette, compressed;
    compressed.reserve(bytes.size());  // gathered without moving as it grows
    for (size_t at = 8; at + 12 <= bytes.size();) {
        const uint32_t length = big32(&bytes[at]);
        if (length > bytes.size() - at - 12) throw CliError(path + ": is truncated");
        const std::string type(reinterpret_cast<const char*>(&bytes[at + 4]), 4);
        const uint8_t* data = &bytes[at + 8];
        if (type == "IHDR" && length >= 13) {
            width = big32(data);
            height = big32(data + 4);
            depth = data[8];
            colour = data[9];
            interlace = data[12];
        } else if (type == "PLTE") {
            palette.assign(data, data + length);
        } else if (type == "IDAT") {
            compressed.insert(compressed.end(), data, data + length);
        } else if (type == "IEND") {
            break;
        }
        at += 12 + length;
    }
    int channels = 0;
    switch (colour) {
        case 0: channels = 1; break;
        case 2: channels = 3; break;
        case 3: channels = 1; break;
        case 4: channels = 2; break;
        case 6: channels = 4; break;
        default: throw CliError(path + ": not a PNG picture this reader knows");
    }
    if (depth != 8) throw CliError(path + ": " + std::to_string(depth) + "-bit channels; 8-bit PNGs are read");
    if (interlace != 0) throw CliError(path + ": interlaced PNGs are not read");
    // The size is refused before anything is inflated or allocated: the
    // picture's bytes must also be countable in a 32-bit size_t.
    constexpr uint64_t kMostPixels = uint64_t{1} << 28;
    if (width == 0 || height == 0 || width > 65536 || height > 65536 || uint64_t{width} * height > kMostPixels)
        throw CliError(path + ": has no usable size");
    const size_t stride = static_cast<size_t>(width) * channels;
    // The rows the header declares (or those asked for), each with its
    // filter byte: a stream that inflates to more is refused before it can
    // grow without bound.
    const uint32_t decoded = rows > 0 && static_cast<uint32_t>(rows) < height ? static_cast<uint32_t>(rows) : height;
    const size_t rawSize = (stride + 1) * decoded;
    std::vector<uint8_t> raw;
    if (!inflateZlib(compressed, raw, rawSize, decoded < height)) throw CliError(path + ": its picture data are damaged");
    if (raw.size() < rawSize) throw CliError(path + ": is truncated");
    std::vector<uint8_t> previous(stride, 0), row(stride);
    BgraImage image;
    image.width = static_cast<int32_t>(width);
    image.height = static_cast<int32_t>(height);
    image.pixels.resize(static_cast<size_t>(width) * decoded * 4);
    for (uint32_t y = 0; y < decoded; ++y) {
        const uint8_t* line = raw.data() + y * (stride + 1);
        if (!unfilterRow(line[0], line + 1, previous.data(), row.data(), stride, channels))
            throw CliError(path + ": its picture data are damaged");
        uint8_t* out = image.pixels.data() + static_cast<size_t>(y) * width * 4;
        if (colour == 3) {
            if (!paletteToBgra(row.data(), width, palette, out)) throw CliError(path + ": a colour is missing from its palette");
        } else {
            toBgra(row.data(), width, channels, out);
        }
        std::swap(previous, row);
    }
    return image;
}

}  // namespace vanisk::cli
