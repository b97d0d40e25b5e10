#include "images/zlib_inflate.h"

#include <algorithm>
#include <cstring>

namespace vanisk::cli {

namespace {

// The stream's bits from the lowest of each byte up, as deflate packs them,
// held in a 64-bit word refilled a byte at a time: a Huffman code is then
// found in one table look-up, where one bit at a time took a step per bit.
class BitReader {
public:
    BitReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    size_t available() const { return held_ + (size_ - next_) * 8; }
    // The bits in hand: after peek(), all there are when fewer than 56.
    unsigned held() const { return held_; }
    // At least the next 56 bits, zeros past the stream's end.
    uint64_t peek() {
        if (held_ >= 56) return bits_;
        if (size_ - next_ >= 8) {
            // Eight bytes at once; those that do not fit whole come again
            // with the next refill, the same bits in the same places.
            const uint8_t* p = data_ + next_;
            const uint64_t word = uint64_t{p[0]} | uint64_t{p[1]} << 8 | uint64_t{p[2]} << 16 | uint64_t{p[3]} << 24 |
                                  uint64_t{p[4]} << 32 | uint64_t{p[5]} << 40 | uint64_t{p[6]} << 48 |
                                  uint64_t{p[7]} << 56;
            bits_ |= word << held_;
            const unsigned whole = (63 - held_) / 8;
            next_ += whole;
            held_ += 8 * whole;
            return bits_;
        }
        while (held_ <= 56 && next_ < size_) {
            bits_ |= uint64_t{data_[next_++]} << held_;
            held_ += 8;
        }
        return bits_;
    }
    // After peek(), and no more than available().
    void skip(unsigned count) {
        bits_ >>= count;
        held_ -= count;
    }
    bool bit(uint32_t& value) { return bits(1, value); }
    // Up to 32 bits, the first read the lowest.
    bool bits(unsigned count, uint32_t& value) {
        if (count > held_ && count > available()) return false;
        value = static_cast<uint32_t>(peek() & ((uint64_t{1} << count) - 1));
        skip(count);
        return true;
    }
    void alignToByte() { skip(held_ & 7u); }
    // After alignToByte(): the next `count` bytes, or null past the end.
    const uint8_t* bytes(size_t count) {
        next_ -= held_ / 8;
        bits_ = 0;
        held_ = 0;
        if (count > size_ - next_) return nullptr;
        next_ += count;
        return data_ + next_ - count;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t next_ = 0;  // the first byte not yet in bits_
    uint64_t bits_ = 0;
    unsigned held_ = 0;
};

// The inflated bytes, written in place in `bytes` (grown as they come, never
// past the limit) and cut to what was written when the inflate ends.
class Output {
public:
    Output(std::vector<uint8_t>& bytes, size_t limit) : bytes_(bytes), size_(bytes.size()), limit_(limit) {}
    ~Output() { bytes_.resize(size_); }
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;
    size_t size() const { return size_; }
    // Room for `count` more bytes (size() + count never passes the limit).
    uint8_t* room(size_t count) {
        if (count > bytes_.size() - size_) {
            const size_t doubled = bytes_.size() > limit_ / 2 ? limit_ : std::max<size_t>(bytes_.size() * 2, 65536);
            bytes_.resize(std::max(size_ + count, std::min(doubled, limit_)));
        }
        return bytes_.data() + size_;
    }
    void wrote(size_t count) { size_ += count; }
    const uint8_t* data() const { return bytes_.data(); }

private:
    std::vector<uint8_t>& bytes_;
    size_t size_;
    size_t limit_;
};

// Canonical Huffman codes. A code whose first kFastBits bits decide it is
// found in `fast`; the others, and those near the stream's end, the canonical
// way, a bit at a time. Both find the same symbol for any lengths, even
// lengths that describe no proper code (then `fast` is filled by that walk).
struct Huffman {
    static constexpr int kFastBits = 10;
    uint16_t counts[16] = {};
    std::vector<uint16_t> symbols;
    // symbol << 4 | bits used; 0: decided past kFastBits bits.
    uint16_t fast[1 << kFastBits] = {};

    void build(const uint8_t* lengths, int n) {
        std::memset(counts, 0, sizeof counts);
        for (int i = 0; i < n; ++i) ++counts[lengths[i]];
        counts[0] = 0;
        uint16_t offsets[16] = {};
        for (int i = 1; i < 16; ++i) offsets[i] = static_cast<uint16_t>(offsets[i - 1] + counts[i - 1]);
        symbols.assign(static_cast<size_t>(n), 0);
        for (int i = 0; i < n; ++i)
            if (lengths[i]) symbols[offsets[lengths[i]]++] = static_cast<uint16_t>(i);
        std::memset(fast, 0, sizeof fast);
        int left = 1;  // codes still free at each length
        for (int length = 1; length < 16 && left >= 0; ++length) left = left * 2 - counts[length];
        if (left < 0) {
            fillFastByWalking();
            return;
        }
        // A proper code (complete or not): its codes in canonical order, each
        // short one in every entry whose first bits it is.
        int code = 0;
        size_t next = 0;
        for (int length = 1; length <= kFastBits; ++length, code <<= 1) {
            for (int i = 0; i < counts[length]; ++i, ++code, ++next) {
                uint32_t reversed = 0;
                for (int bit = 0; bit < length; ++bit) reversed |= ((static_cast<uint32_t>(code) >> bit) & 1u) << (length - 1 - bit);
                const uint16_t entry = static_cast<uint16_t>(symbols[next] << 4 | length);
                for (uint32_t pattern = reversed; pattern < (1u << kFastBits); pattern += 1u << length) fast[pattern] = entry;
            }
        }
    }
    // Lengths that describe no proper code (more codes than fit): whatever
    // the canonical walk finds for each pattern of bits.
    void fillFastByWalking() {
        for (uint32_t pattern = 0; pattern < (1u << kFastBits); ++pattern) {
            int code = 0, first = 0, index = 0;
            for (int length = 1; length <= kFastBits; ++length) {
                code |= static_cast<int>((pattern >> (length - 1)) & 1u);
                const int count = counts[length];
                if (code - first < count) {
                    fast[pattern] = static_cast<uint16_t>(symbols[static_cast<size_t>(index + code - first)] << 4 | length);
                    break;
                }
                index += count;
                first = (first + count) << 1;
                code <<= 1;
            }
        }
    }
    bool decode(BitReader& in, int& symbol) const {
        const uint16_t entry = fast[in.peek() & ((1u << kFastBits) - 1)];
        const unsigned length = entry & 15u;
        if (length != 0 && length <= in.held()) {
            in.skip(length);
            symbol = entry >> 4;
            return true;
        }
        return decodeBitByBit(in, symbol);
    }
    bool decodeBitByBit(BitReader& in, int& symbol) const {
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
                  Output& out) {
    for (;;) {
        if (partial && out.size() >= limit) return true;
        int symbol;
        if (!literals.decode(in, symbol)) return false;
        if (symbol < 256) {
            if (out.size() >= limit) return false;
            *out.room(1) = static_cast<uint8_t>(symbol);
            out.wrote(1);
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
        uint8_t* to = out.room(copied);
        const uint8_t* from = to - distance;
        if (distance >= copied) {
            std::memcpy(to, from, copied);
        } else {
            // Byte by byte, forward: the copy repeats what it writes.
            for (size_t i = 0; i < copied; ++i) to[i] = from[i];
        }
        out.wrote(copied);
    }
}

bool inflateRaw(BitReader& in, size_t limit, bool partial, Output& out) {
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
            const size_t kept = std::min<size_t>(length, limit - out.size());
            const uint8_t* stored = in.bytes(kept);
            if (stored == nullptr) return false;
            if (kept > 0) std::memcpy(out.room(kept), stored, kept);
            out.wrote(kept);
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

}  // namespace

bool inflateZlib(const std::vector<uint8_t>& stream, std::vector<uint8_t>& out, size_t limit, bool partial) {
    if (stream.size() < 2 || (stream[0] & 0x0f) != 8 || ((stream[0] << 8) | stream[1]) % 31 != 0 || (stream[1] & 0x20))
        return false;
    BitReader in(stream.data() + 2, stream.size() - 2);
    Output written(out, limit);
    return inflateRaw(in, limit, partial, written);
}

}  // namespace vanisk::cli
