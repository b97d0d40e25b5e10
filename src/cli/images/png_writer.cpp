/*
 * Builds a complete PNG picture in memory and writes it out in one go. pngBytes flattens the
 * pixels into rows of RGB bytes, storedZlib wraps those in an uncompressed zlib stream, and
 * putChunk frames each part with its length and CRC. Each helper appends to a growing byte vector,
 * so the order of the calls is the order of the bytes in the file.
 */
#include "images/png_writer.h"

#include <array>

namespace vanisk::cli {

namespace {

// Each entry is the CRC of one byte, worked out bit by bit, low bit first. For n = 128 seven
// shifts leave 1, and the eighth gives 0xedb88320.
std::array<uint32_t, 256> makeCrcTable() {
    std::array<uint32_t, 256> table{};
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xedb88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}

uint32_t crc32(const uint8_t* bytes, std::size_t size) {
    static const std::array<uint32_t, 256> table = makeCrcTable();
    uint32_t c = 0xffffffffu;
    for (std::size_t i = 0; i < size; ++i) c = table[(c ^ bytes[i]) & 0xff] ^ (c >> 8);
    return c ^ 0xffffffffu;
}

void putBigEndian(std::vector<uint8_t>& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

// `type` must have at least four characters. The length counts the data alone, while the CRC
// covers type and data.
void putChunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
    putBigEndian(out, static_cast<uint32_t>(data.size()));
    // An offset rather than a pointer, because the appends below may reallocate the vector.
    const std::size_t typeAt = out.size();
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(type[i]));
    out.insert(out.end(), data.begin(), data.end());
    putBigEndian(out, crc32(out.data() + typeAt, out.size() - typeAt));
}

// zlib stream of stored (uncompressed) deflate blocks.
std::vector<uint8_t> storedZlib(const std::vector<uint8_t>& raw) {
    std::vector<uint8_t> out{0x78, 0x01};
    std::size_t at = 0;
    // The body runs at least once, so empty input still gets the final block that ends the stream.
    do {
        // A stored block has a 16-bit length: 70000 bytes become blocks of 65535 and 4465.
        const std::size_t size = raw.size() - at < 65535 ? raw.size() - at : 65535;
        const bool last = at + size == raw.size();
        out.push_back(last ? 1 : 0);
        out.push_back(static_cast<uint8_t>(size));
        out.push_back(static_cast<uint8_t>(size >> 8));
        // The length is repeated with its bits inverted: 4465 (0x1171) is written as 71 11 8e ee.
        out.push_back(static_cast<uint8_t>(~size));
        out.push_back(static_cast<uint8_t>(~size >> 8));
        out.insert(out.end(), raw.begin() + static_cast<std::ptrdiff_t>(at),
                   raw.begin() + static_cast<std::ptrdiff_t>(at + size));
        at += size;
    } while (at < raw.size());
    // Adler-32 of the uncompressed bytes; the single byte 97 gives a = b = 98, stored as 00 62 00
    // 62.
    uint32_t a = 1;
    uint32_t b = 0;
    for (uint8_t byte : raw) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    putBigEndian(out, b << 16 | a);
    return out;
}

}  // namespace

// `pixels` must hold at least width x height values, as the loops index it without a check.
std::vector<uint8_t> pngBytes(int32_t width, int32_t height, const std::vector<uint32_t>& pixels) {
    std::vector<uint8_t> raw;
    raw.reserve(static_cast<std::size_t>(height) * (static_cast<std::size_t>(width) * 3 + 1));
    for (int32_t row = 0; row < height; ++row) {
        raw.push_back(0);  // filter type none
        for (int32_t column = 0; column < width; ++column) {
            const uint32_t pixel = pixels[static_cast<std::size_t>(row) * static_cast<std::size_t>(width) +
                                          static_cast<std::size_t>(column)];
            raw.push_back(static_cast<uint8_t>(pixel >> 16));
            raw.push_back(static_cast<uint8_t>(pixel >> 8));
            raw.push_back(static_cast<uint8_t>(pixel));
        }
    }
    std::vector<uint8_t> out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::vector<uint8_t> header;
    putBigEndian(header, static_cast<uint32_t>(width));
    putBigEndian(header, static_cast<uint32_t>(height));
    for (int byte : {8, 2, 0, 0, 0}) header.push_back(static_cast<uint8_t>(byte));  // 8-bit RGB, no interlace
    putChunk(out, "IHDR", header);
    putChunk(out, "IDAT", storedZlib(raw));
    putChunk(out, "IEND", {});
    return out;
}

bool writePng(std::FILE* file, int32_t width, int32_t height, const std::vector<uint32_t>& pixels) {
    const std::vector<uint8_t> bytes = pngBytes(width, height, pixels);
    return std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
}

}  // namespace vanisk::cli
