// The PNG reader on files made to cost memory: a declared size it cannot
// hold, and a stream that inflates to far more than the rows it declares.
// Both are refused before the reader allocates for them. And the inflate's
// Huffman codes past its table's reach, and lengths that fit no proper code.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>

#include "app/cli_error.h"
#include "images/png_reader.h"
#include "images/zlib_inflate.h"
#include "support/test_support.h"

namespace vanisk::cli {
namespace {

// Deflate's bit order: fields from the lowest bit, Huffman codes from their top bit.
struct BitWriter {
    std::vector<uint8_t> bytes;
    int used = 8;
    BitWriter() {
        bytes.push_back(0x78);  // zlib header: deflate, no dictionary
        bytes.push_back(0x01);
    }
    void bit(uint32_t value) {
        if (used == 8) {
            bytes.push_back(0);
            used = 0;
        }
        bytes.back() = static_cast<uint8_t>(bytes.back() | (value & 1u) << used++);
    }
    void field(uint32_t value, int count) {
        for (int i = 0; i < count; ++i) bit(value >> i);
    }
    void code(uint32_t value, int count) {
        for (int i = count - 1; i >= 0; --i) bit(value >> i);
    }
};

// One fixed-code block: two zero bytes, then `copies` copies of 258 bytes at distance 1.
std::vector<uint8_t> zeroRunStream(int copies) {
    BitWriter out;
    out.field(1, 1);  // last block
    out.field(1, 2);  // fixed codes
    out.code(0x30, 8);  // literal 0
    out.code(0x30, 8);
    for (int i = 0; i < copies; ++i) {
        out.code(0xc5, 8);  // length 258
        out.code(0, 5);     // distance 1
    }
    out.code(0, 7);  // end of block
    return out.bytes;
}

void putBig32(std::vector<uint8_t>& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

void putChunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
    putBig32(out, static_cast<uint32_t>(data.size()));
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    putBig32(out, 0);  // the reader does not check CRCs
}

std::vector<uint8_t> pngFile(uint32_t width, uint32_t height, uint8_t colour, const std::vector<uint8_t>& stream) {
    std::vector<uint8_t> out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::vector<uint8_t> header;
    putBig32(header, width);
    putBig32(header, height);
    for (uint8_t byte : {uint8_t{8}, colour, uint8_t{0}, uint8_t{0}, uint8_t{0}}) header.push_back(byte);
    putChunk(out, "IHDR", header);
    putChunk(out, "IDAT", stream);
    putChunk(out, "IEND", {});
    return out;
}

std::string refusalOf(const std::vector<uint8_t>& file) {
    const test::TempFolder temp;
    const std::string path = temp.file("p.png");
    test::writeFile(path, file);
    try {
        readPngImage(path);
    } catch (const CliError& error) {
        return std::string(error.what()).substr(path.size());
    }
    return "read";
}

TEST(PngReader, SizesTooLargeToHoldAreRefusedBeforeInflating) {
    // Each would inflate to more rows than a 32-bit size_t counts; the last is held.
    const std::vector<uint8_t> rows = zeroRunStream(2);
    struct Case {
        uint32_t width, height;
        uint8_t colour;
        const char* refusal;
    };
    for (const Case& c : {Case{65536, 65536, 6, ": has no usable size"}, Case{65537, 1, 2, ": has no usable size"},
                          Case{0x7fffffff, 1, 0, ": has no usable size"}, Case{20000, 20000, 6, ": has no usable size"},
                          Case{16384, 16384, 6, ": is truncated"}})
        EXPECT_EQ(refusalOf(pngFile(c.width, c.height, c.colour, rows)), c.refusal) << c.width << "x" << c.height;
}

TEST(PngReader, StreamInflatingPastItsRowsIsRefused) {
    // 10 MB of zeros for a 1x1 grey picture (two bytes of rows).
    const std::vector<uint8_t> stream = zeroRunStream(40000);
    EXPECT_EQ(refusalOf(pngFile(1, 1, 0, stream)), ": its picture data are damaged");
    std::vector<uint8_t> out;
    EXPECT_FALSE(inflateZlib(stream, out, 1000));
    EXPECT_LE(out.size(), 1000u);
    // Its first bytes alone, as the first rows of a picture are read.
    for (const std::size_t wanted : {std::size_t{1}, std::size_t{2}, std::size_t{1000}}) {
        out.clear();
        EXPECT_TRUE(inflateZlib(stream, out, wanted, true));
        EXPECT_EQ(out.size(), wanted);
    }
    out.clear();
    ASSERT_TRUE(inflateZlib(stream, out));
    EXPECT_EQ(out.size(), 2u + 40000u * 258u);
    EXPECT_EQ(std::count(out.begin(), out.end(), uint8_t{0}), static_cast<std::ptrdiff_t>(out.size()));
    // The same rows without the excess read.
    EXPECT_EQ(refusalOf(pngFile(1, 1, 0, zeroRunStream(0))), "read");
}

// A dynamic-code block's header: `lengths` holds the 257 or more literal and
// length codes' lengths, then one distance code's (unused), each sent with a
// code-length code of sixteen 4-bit codes (the length itself).
void dynamicHeader(BitWriter& out, std::vector<uint8_t> lengths) {
    out.field(1, 1);  // last block
    out.field(2, 2);  // dynamic codes
    out.field(static_cast<uint32_t>(lengths.size() - 257), 5);
    out.field(0, 5);   // one distance code
    out.field(15, 4);  // all 19 code-length codes' lengths follow
    static constexpr int kOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    for (const int symbol : kOrder) out.field(symbol < 16 ? 4 : 0, 3);
    lengths.push_back(0);  // the distance code
    for (const uint8_t length : lengths) out.code(length, 4);
}

// The canonical codes of a proper set of lengths (code, bits) by symbol.
std::vector<std::pair<uint32_t, int>> canonicalCodes(const std::vector<uint8_t>& lengths) {
    std::vector<std::pair<uint32_t, int>> codes(lengths.size());
    uint32_t code = 0;
    for (int length = 1; length < 16; ++length, code <<= 1)
        for (std::size_t symbol = 0; symbol < lengths.size(); ++symbol)
            if (lengths[symbol] == length) codes[symbol] = {code++, length};
    return codes;
}

TEST(PngReader, CodesLongerThanTheTableReachReadAlsoAtTheStreamsEnd) {
    // 'A' takes 1 bit, 'B' 2, ... 'N' 14; 'O' and the block's end 15.
    std::vector<uint8_t> lengths(257, 0);
    for (int i = 0; i < 15; ++i) lengths['A' + i] = static_cast<uint8_t>(std::min(i + 1, 15));
    lengths[256] = 15;
    const std::vector<std::pair<uint32_t, int>> codes = canonicalCodes(lengths);
    BitWriter out;
    dynamicHeader(out, lengths);
    const std::string text = "OANKBOMJAAO";
    for (const char c : text) out.code(codes[static_cast<std::size_t>(c)].first, codes[static_cast<std::size_t>(c)].second);
    out.code(codes[256].first, codes[256].second);
    std::vector<uint8_t> inflated;
    ASSERT_TRUE(inflateZlib(out.bytes, inflated));
    EXPECT_EQ(std::string(inflated.begin(), inflated.end()), text);
    // Its first bytes alone; cut short, the end's code is missing.
    inflated.clear();
    ASSERT_TRUE(inflateZlib(out.bytes, inflated, 4, true));
    EXPECT_EQ(std::string(inflated.begin(), inflated.end()), "OANK");
    std::vector<uint8_t> cut(out.bytes.begin(), out.bytes.end() - 1);
    inflated.clear();
    EXPECT_FALSE(inflateZlib(cut, inflated));
}

TEST(PngReader, LengthsOfMoreCodesThanFitDecodeAsTheCanonicalWalkFindsThem) {
    // The end 1 bit, 'A' to 'D' 2 bits each: one code too many. Read from the
    // shortest up, "10" is 'A', "11" 'B'; 'C' and 'D' are never reached.
    std::vector<uint8_t> lengths(257, 0);
    for (const char c : {'A', 'B', 'C', 'D'}) lengths[static_cast<std::size_t>(c)] = 2;
    lengths[256] = 1;
    BitWriter out;
    dynamicHeader(out, lengths);
    for (const uint32_t code : {2u, 3u, 3u, 2u}) out.code(code, 2);
    out.code(0, 1);
    std::vector<uint8_t> inflated;
    ASSERT_TRUE(inflateZlib(out.bytes, inflated));
    EXPECT_EQ(std::string(inflated.begin(), inflated.end()), "ABBA");
}

}  // namespace
}  // namespace vanisk::cli
