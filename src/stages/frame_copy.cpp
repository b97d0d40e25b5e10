#include "stages/frame_copy.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vanisk {

namespace {

// `bytes` from `from` to `to` with non-temporal stores: the destination is
// aligned to 16 bytes by a short ordinary copy, then moved 64 bytes (a cache
// line) at a time. The caller fences once after the last block.
void streamBytes(uint8_t* to, const uint8_t* from, std::size_t bytes) {
#if defined(__SSE2__)
    std::size_t head = (16 - reinterpret_cast<std::uintptr_t>(to) % 16) % 16;
    if (head > bytes) head = bytes;
    std::memcpy(to, from, head);
    to += head;
    from += head;
    bytes -= head;
    for (; bytes >= 64; bytes -= 64, to += 64, from += 64) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 16));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 32));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 48));
        _mm_stream_si128(reinterpret_cast<__m128i*>(to), a);
        _mm_stream_si128(reinterpret_cast<__m128i*>(to + 16), b);
        _mm_stream_si128(reinterpret_cast<__m128i*>(to + 32), c);
        _mm_stream_si128(reinterpret_cast<__m128i*>(to + 48), d);
    }
#endif
    std::memcpy(to, from, bytes);
}

// Streamed stores are weakly ordered: they must be visible before the stages
// read the rectangle back.
void fenceStreamedStores() {
#if defined(__SSE2__)
    _mm_sfence();
#endif
}

void copyBytes(uint8_t* to, const uint8_t* from, std::size_t bytes, CopyStores stores) {
    if (stores == CopyStores::Streamed) {
        streamBytes(to, from, bytes);
    } else {
        std::memcpy(to, from, bytes);
    }
}

}  // namespace

// Frames whose rows lie back to back (pitch of plus or minus one row, the
// usual host layout) go in one block, which moves faster than row by row.
void copyFrame(const FrameRecord& source, const FrameRecord& destination, CopyStores stores) {
    if (source.rows == destination.rows) return;
    const auto* from = reinterpret_cast<const uint8_t*>(source.rows);
    auto* to = reinterpret_cast<uint8_t*>(destination.rows);
    const int32_t width = source.width < destination.width ? source.width : destination.width;
    const int32_t height = source.height < destination.height ? source.height : destination.height;
    if (width <= 0 || height <= 0) return;
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
    const auto rowSpan = static_cast<std::ptrdiff_t>(rowBytes);
    const bool sameRowsBackToBack = source.width == destination.width && source.pitch == destination.pitch &&
                                    (source.pitch == rowSpan || source.pitch == -rowSpan);
    if (sameRowsBackToBack) {
        // With a negative pitch the block starts at the last stored row.
        const std::ptrdiff_t lowest = source.pitch < 0 ? std::ptrdiff_t{height - 1} * source.pitch : 0;
        copyBytes(to + lowest, from + lowest, rowBytes * static_cast<std::size_t>(height), stores);
    } else {
        for (int32_t row = 0; row < height; ++row) {
            copyBytes(to + row * destination.pitch, from + row * source.pitch, rowBytes, stores);
        }
    }
    if (stores == CopyStores::Streamed) fenceStreamedStores();
}

}  // namespace vanisk
