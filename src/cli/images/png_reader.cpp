#include "images/png_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <memory>

#include "app/cli_error.h"
#include "images/image_file_bytes.h"

namespace vanisk::cli {

namespace {

// Inflate (RFC 1951): canonical Huffman codes decoded one bit at a time,
// which is plenty for pictures of a few megabytes.
class BitReader {
public:
    BitReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool bit(uint32_t& value) {
        if (at_ >= size_) return false;
        value = (data_[at_] >> bit_) & 1u;
        if (++bit_ == 8) {
            bit_ = 0;
            ++at_;
        }
        return true;
    }
    bool bits(int count, uint32_t& value) {
        value = 0;
        for (int i = 0; i < count; ++i) {
            uint32_t b;
            if (!bit(b)) return false;
            value |= b << i;
        }
        return true;
    }
    void alignToByte() {
        if (bit_ != 0) {
            bit_ = 0;
            ++at_;
        }
    }
    bool bytes(size_t count, std::vector<uint8_t>& out) {
        if (at_ + count > size_) return false;
        out.insert(out.end(), data_ + at_, data_ + at_ + count);
        at_ += count;
        return true;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
    int bit_ = 0;
};

struct Huffman {
    uint16_t counts[16] = {};
    std::vector<uint16_t> symbols;
    bool build(const uint8_t* lengths, int n) {
        std::memset(counts, 0, sizeof counts);
        for (int i = 0; i < n; ++i) ++counts[lengths[i]];
        counts[0] = 0;
        uint16_t offsets[16] = {};
        for (int i = 1; i < 16; ++i) offsets[i] = static_cast<uint16_t>(offsets[i - 1] + counts[i - 1]);
        symbols.assign(static_cast<size_t>(n), 0);
        for (int i = 0; i < n; ++i)
            if (lengths[i]) symbols[offsets[lengths[i]]++] = static_cast<uint16_t>(i);
        return true;
    }
    bool decode(BitReader& in, int& symbol) const {
        int code = 0, first = 0, index = 0;
        for (int length = 1; length < 16; ++length) {
            uint32_t b;
            if (!in.bit(b)) return false;
            code |= static_cast<int>(b);
            const int count = counts[length];
            if (code - first < count) {
                symbol = symbols[static_cast<size_t>(index + code - first)];
                return true;
            }
            index += count;
            first = (first + count) << 1;
            code <<= 1;
        }
        return false;
    }
};

constexpr uint16_t kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                      31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr uint16_t kDistanceBase[30] = {1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
                                        193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr uint8_t kDistanceExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// With `partial`, reaching `limit` ends the stream (the first rows alone are
// wanted); without, data beyond it are refused.
bool inflateBlock(BitReader& in, const Huffman& literals, const Huffman& distances, size_t limit, bool partial,
                  std::vector<uint8_t>& out) {
    for (;;) {
        if (partial && out.size() >= limit) return true;
        int symbol;
        if (!literals.decode(in, symbol)) return false;
        if (symbol < 256) {
            if (out.size() >= limit) return false;
            out.push_back(static_cast<uint8_t>(symbol));
            continue;
        }
        if (symbol == 256) return true;
        symbol -= 257;
        if (symbol >= 29) return false;
        uint32_t extra;
        if (!in.bits(kLengthExtra[symbol], extra)) return false;
        const size_t length = kLengthBase[symbol] + extra;
        int distanceSymbol;
        if (!distances.decode(in, distanceSymbol) || distanceSymbol >= 30) return false;
        if (!in.bits(kDistanceExtra[distanceSymbol], extra)) return false;
        const size_t distance = kDistanceBase[distanceSymbol] + extra;
        if (distance > out.size() || (length > limit - out.size() && !partial)) return false;
        const size_t copied = std::min(length, limit - out.size());
        for (size_t i = 0; i < copied; ++i) out.push_back(out[out.size() - distance]);
    }
}

bool inflateRaw(BitReader& in, size_t limit, bool partial, std::vector<uint8_t>& out) {
    uint32_t last = 0;
    while (!last) {
        if (partial && out.size() >= limit) return true;
        uint32_t type;
        if (!in.bit(last) || !in.bits(2, type)) return false;
        if (type == 0) {
            in.alignToByte();
            uint32_t length, complement;
            if (!in.bits(16, length) || !in.bits(16, complement) || (length ^ 0xffffu) != complement) return false;
            if (length > limit - out.size() && !partial) return false;
            if (!in.bytes(std::min<size_t>(length, limit - out.size()), out)) return false;
        } else if (type == 1) {
            uint8_t lengths[320];
            for (int i = 0; i < 144; ++i) lengths[i] = 8;
            for (int i = 144; i < 256; ++i) lengths[i] = 9;
            for (int i = 256; i < 280; ++i) lengths[i] = 7;
            for (int i = 280; i < 288; ++i) lengths[i] = 8;
            for (int i = 288; i < 320; ++i) lengths[i] = 5;
            Huffman literals, distances;
            literals.build(lengths, 288);
            distances.build(lengths + 288, 30);
            if (!inflateBlock(in, literals, distances, limit, partial, out)) return false;
        } else if (type == 2) {
            uint32_t hlit, hdist, hclen;
            if (!in.bits(5, hlit) || !in.bits(5, hdist) || !in.bits(4, hclen)) return false;
            static constexpr uint8_t kOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
            uint8_t codeLengths[19] = {};
            for (uint32_t i = 0; i < hclen + 4; ++i) {
                uint32_t value;
                if (!in.bits(3, value)) return false;
                codeLengths[kOrder[i]] = static_cast<uint8_t>(value);
            }
            Huffman lengthCode;
            lengthCode.build(codeLengths, 19);
            uint8_t lengths[320] = {};
            const uint32_t total = hlit + 257 + hdist + 1;
            for (uint32_t i = 0; i < total;) {
                int symbol;
                if (!lengthCode.decode(in, symbol)) return false;
                uint32_t repeat = 0, value = 0;
                if (symbol < 16) {
                    lengths[i++] = static_cast<uint8_t>(symbol);
                    continue;
                }
                if (symbol == 16) {
                    if (i == 0 || !in.bits(2, repeat)) return false;
                    repeat += 3;
                    value = lengths[i - 1];
                } else if (symbol == 17) {
                    if (!in.bits(3, repeat)) return false;
                    repeat += 3;
                } else {
                    if (!in.bits(7, repeat)) return false;
                    repeat += 11;
                }
                if (i + repeat > total) return false;
                while (repeat--) lengths[i++] = static_cast<uint8_t>(value);
            }
            Huffman literals, distances;
            literals.build(lengths, static_cast<int>(hlit + 257));
            distances.build(lengths + hlit + 257, static_cast<int>(hdist + 1));
            if (!inflateBlock(in, literals, distances, limit, partial, out)) return false;
        } else {
            return false;
        }
    }
    return true;
}

uint32_t big32(const uint8_t* bytes) {
    return (static_cast<uint32_t>(bytes[0]) << 24) | (bytes[1] << 16) | (bytes[2] << 8) | bytes[3];
}

int paeth(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) return a;
    return pb <= pc ? b : c;
}

}  // namespace

bool inflateZlib(const std::vector<uint8_t>& stream, std::vector<uint8_t>& out, size_t limit, bool partial) {
    if (stream.size() < 2 || (stream[0] & 0x0f) != 8 || ((stream[0] << 8) | stream[1]) % 31 != 0 || (stream[1] & 0x20))
        return false;
    BitReader in(stream.data() + 2, stream.size() - 2);
    return inflateRaw(in, limit, partial, out);
}

BgraImage readPngImage(const std::string& path, int32_t rows) {
    const std::vector<uint8_t> bytes = readImageFileBytes(path);
    static constexpr uint8_t kSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
    if (bytes.size() < 8 || std::memcmp(bytes.data(), kSignature, 8) != 0) throw CliError(path + ": not a PNG file");
    uint32_t width = 0, height = 0;
    int depth = 0, colour = -1, interlace = 0;
    std::vector<uint8_t> palette, compressed;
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
        const int filter = line[0];
        for (size_t i = 0; i < stride; ++i) {
            const int a = i >= static_cast<size_t>(channels) ? row[i - channels] : 0;
            const int b = previous[i];
            const int c = i >= static_cast<size_t>(channels) ? previous[i - channels] : 0;
            int predictor = 0;
            switch (filter) {
                case 0: predictor = 0; break;
                case 1: predictor = a; break;
                case 2: predictor = b; break;
                case 3: predictor = (a + b) / 2; break;
                case 4: predictor = paeth(a, b, c); break;
                default: throw CliError(path + ": its picture data are damaged");
            }
            row[i] = static_cast<uint8_t>(line[1 + i] + predictor);
        }
        uint8_t* out = image.pixels.data() + static_cast<size_t>(y) * width * 4;
        for (uint32_t x = 0; x < width; ++x, out += 4) {
            const uint8_t* in = row.data() + static_cast<size_t>(x) * channels;
            uint8_t r, g, b;
            if (colour == 3) {
                if (static_cast<size_t>(in[0]) * 3 + 2 >= palette.size()) throw CliError(path + ": a colour is missing from its palette");
                r = palette[in[0] * 3u];
                g = palette[in[0] * 3u + 1];
                b = palette[in[0] * 3u + 2];
            } else if (channels >= 3) {
                r = in[0];
                g = in[1];
                b = in[2];
            } else {
                r = g = b = in[0];
            }
            out[0] = b;
            out[1] = g;
            out[2] = r;
            out[3] = 255;
        }
        std::swap(previous, row);
    }
    return image;
}

}  // namespace vanisk::cli
