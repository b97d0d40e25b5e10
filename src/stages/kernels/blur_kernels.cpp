#include "stages/kernels/blur_kernels.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if VANISK_WIDE_KERNELS
#include "stages/kernels/wide_pixels.h"
#endif

namespace vanisk {

namespace {

// Why the loop is written by hand: a range is a few hundred values, and the
// compiler's loop ends it with up to a vector's worth of single values. Here
// the last vector of a range is instead placed to end at the range's end,
// overlapping the one before: the values it recomputes come from the same
// unchanged inputs, so they are written again with the same result. A range
// shorter than a vector goes value by value.

inline void averageValue(const uint32_t* below, const uint32_t* same, const uint32_t* above, uint32_t* to,
                         std::ptrdiff_t i) {
    to[i] = (same[i - 1] + same[i + 1] + below[i] + above[i]) >> 2;
}

#if defined(__SSE2__)
constexpr std::ptrdiff_t kPlainLanes = 4;

inline __m128i load4(const uint32_t* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); }

inline void averageVector4(const uint32_t* below, const uint32_t* same, const uint32_t* above, uint32_t* to,
                           std::ptrdiff_t i) {
    const __m128i sides = _mm_add_epi32(load4(same + i - 1), load4(same + i + 1));
    const __m128i across = _mm_add_epi32(load4(below + i), load4(above + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), _mm_srli_epi32(_mm_add_epi32(sides, across), 2));
}
#endif

void averageRangePlain(const uint32_t* below, const uint32_t* same, const uint32_t* above, uint32_t* to,
                       std::ptrdiff_t first, std::ptrdiff_t end) {
#if defined(__SSE2__)
    if (end - first >= kPlainLanes) {
        std::ptrdiff_t i = first;
        for (; i + kPlainLanes <= end; i += kPlainLanes) averageVector4(below, same, above, to, i);
        if (i < end) averageVector4(below, same, above, to, end - kPlainLanes);
        return;
    }
#endif
    for (std::ptrdiff_t i = first; i < end; ++i) averageValue(below, same, above, to, i);
}

#if VANISK_WIDE_KERNELS
// The wide loop works on the grid of whole vectors of the plane (the planes
// start on 32-byte boundaries and their stride is a multiple of 8 values):
// its loads of the rows below and above, and its stores, are aligned, so
// none of them splits a cache line, and each load of a row just written
// meets exactly one store of the iteration before. A vector that reaches
// past the range, at either end, keeps the values its lanes outside the
// range already hold in `to`: cells that are not averaged in this iteration
// (they hold the same value in both buffers), cells of another range of the
// row (already averaged, or to be averaged after), or padding. Its vectors
// are the lanes the buffers' layout is aligned for.
constexpr std::ptrdiff_t kWideLanes = kBlurPlaneLanes;

VANISK_WIDE_TARGET inline __m256i averageVector8(const uint32_t* below, const uint32_t* same, const uint32_t* above,
                                                 std::ptrdiff_t i) {
    const __m256i sides = _mm256_add_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(same + i - 1)),
                                           _mm256_loadu_si256(reinterpret_cast<const __m256i*>(same + i + 1)));
    const __m256i across = _mm256_add_epi32(_mm256_load_si256(reinterpret_cast<const __m256i*>(below + i)),
                                            _mm256_load_si256(reinterpret_cast<const __m256i*>(above + i)));
    return _mm256_srli_epi32(_mm256_add_epi32(sides, across), 2);
}

// The averaged vector at `i` where its lanes lie in [first, end); `to`'s own
// values elsewhere.
VANISK_WIDE_TARGET inline void averageEdgeVector8(const uint32_t* below, const uint32_t* same, const uint32_t* above,
                                                  uint32_t* to, std::ptrdiff_t i, std::ptrdiff_t first,
                                                  std::ptrdiff_t end) {
    const __m256i lanes =
        _mm256_add_epi32(_mm256_set1_epi32(static_cast<int32_t>(i)), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
    const __m256i inside = _mm256_and_si256(_mm256_cmpgt_epi32(lanes, _mm256_set1_epi32(static_cast<int32_t>(first - 1))),
                                            _mm256_cmpgt_epi32(_mm256_set1_epi32(static_cast<int32_t>(end)), lanes));
    auto* at = reinterpret_cast<__m256i*>(to + i);
    _mm256_store_si256(at, _mm256_blendv_epi8(_mm256_load_si256(at), averageVector8(below, same, above, i), inside));
}

VANISK_WIDE_TARGET inline void averageRangeOnGrid(const uint32_t* below, const uint32_t* same, const uint32_t* above,
                                                  uint32_t* to, std::ptrdiff_t first, std::ptrdiff_t end) {
    if (end <= first) return;
    const std::ptrdiff_t firstVector = first & ~(kWideLanes - 1);
    const std::ptrdiff_t lastVector = (end - 1) & ~(kWideLanes - 1);
    averageEdgeVector8(below, same, above, to, firstVector, first, end);
    if (lastVector == firstVector) return;
    for (std::ptrdiff_t i = firstVector + kWideLanes; i < lastVector; i += kWideLanes) {
        _mm256_store_si256(reinterpret_cast<__m256i*>(to + i), averageVector8(below, same, above, i));
    }
    averageEdgeVector8(below, same, above, to, lastVector, first, end);
}

VANISK_WIDE_ENTRY void averageRangeWide(const uint32_t* below, const uint32_t* same, const uint32_t* above,
                                        uint32_t* to, std::ptrdiff_t first, std::ptrdiff_t end) {
    averageRangeOnGrid(below, same, above, to, first, end);
}
#endif

using RangeAverager = void (*)(const uint32_t*, const uint32_t*, const uint32_t*, uint32_t*, std::ptrdiff_t,
                               std::ptrdiff_t);

// The runs of a row that reach k, neighbours joined into one range, each
// range in the three planes.
template <RangeAverager averageRange>
inline __attribute__((always_inline)) void averageRowBody(const int32_t* runs, int32_t runCount, int32_t k,
                                                          int32_t origin, std::ptrdiff_t planeStride,
                                                          const uint32_t* below, const uint32_t* same,
                                                          const uint32_t* above, uint32_t* to) {
    int32_t j = 1;
    int32_t r = 0;
    while (r < runCount) {
        if (runs[2 * r + 1] < k) {
            j = runs[2 * r];
            ++r;
            continue;
        }
        const int32_t first = j;
        while (r < runCount && runs[2 * r + 1] >= k) {
            j = runs[2 * r];
            ++r;
        }
        for (std::ptrdiff_t plane = 0; plane < 3 * planeStride; plane += planeStride) {
            averageRange(below + plane, same + plane, above + plane, to + plane, first - origin, j - origin);
        }
    }
}

void averageRowPlain(const int32_t* runs, int32_t runCount, int32_t k, int32_t origin, std::ptrdiff_t planeStride,
                     const uint32_t* below, const uint32_t* same, const uint32_t* above, uint32_t* to) {
    averageRowBody<averageRangePlain>(runs, runCount, k, origin, planeStride, below, same, above, to);
}

#if VANISK_WIDE_KERNELS
VANISK_WIDE_ENTRY void averageRowWide(const int32_t* runs, int32_t runCount, int32_t k, int32_t origin,
                                      std::ptrdiff_t planeStride, const uint32_t* below, const uint32_t* same,
                                      const uint32_t* above, uint32_t* to) {
    averageRowBody<averageRangeOnGrid>(runs, runCount, k, origin, planeStride, below, same, above, to);
}
#endif

inline __attribute__((always_inline)) void loadChannelBody(const uint32_t* __restrict pixels, std::ptrdiff_t count,
                                                           int shift, uint32_t* __restrict values,
                                                           uint32_t* __restrict copy) {
    for (std::ptrdiff_t j = 0; j < count; ++j) {
        const uint32_t value = (pixels[j] >> shift & 0xffu) << 16;
        values[j] = value;
        copy[j] = value;
    }
}

inline __attribute__((always_inline)) void storePixelsBody(const uint32_t* __restrict red,
                                                           const uint32_t* __restrict green,
                                                           const uint32_t* __restrict blue, std::ptrdiff_t count,
                                                           uint32_t* __restrict pixels) {
    for (std::ptrdiff_t j = 0; j < count; ++j) pixels[j] = (red[j] >> 16) << 16 | (green[j] >> 16) << 8 | blue[j] >> 16;
}

void loadChannelPlain(const uint32_t* pixels, std::ptrdiff_t count, int shift, uint32_t* values, uint32_t* copy) {
    loadChannelBody(pixels, count, shift, values, copy);
}

void storePixelsPlain(const uint32_t* red, const uint32_t* green, const uint32_t* blue, std::ptrdiff_t count,
                      uint32_t* pixels) {
    storePixelsBody(red, green, blue, count, pixels);
}

#if VANISK_WIDE_KERNELS
VANISK_WIDE_TARGET void loadChannelWide(const uint32_t* pixels, std::ptrdiff_t count, int shift, uint32_t* values,
                                        uint32_t* copy) {
    loadChannelBody(pixels, count, shift, values, copy);
}

VANISK_WIDE_TARGET void storePixelsWide(const uint32_t* red, const uint32_t* green, const uint32_t* blue,
                                        std::ptrdiff_t count, uint32_t* pixels) {
    storePixelsBody(red, green, blue, count, pixels);
}
#endif

}  // namespace

const BlurKernels kPlainBlurKernels{averageRowPlain, averageRangePlain, loadChannelPlain, storePixelsPlain};
#if VANISK_WIDE_KERNELS
const BlurKernels kWideBlurKernels{averageRowWide, averageRangeWide, loadChannelWide, storePixelsWide};
#endif

}  // namespace vanisk
