#include "stages/kernels/blur_kernels.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if VANISK_WIDE_KERNELS
#include <immintrin.h>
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
constexpr std::ptrdiff_t kWideLanes = 8;

VANISK_WIDE_TARGET inline __m256i load8(const uint32_t* at) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
}

VANISK_WIDE_TARGET inline void averageVector8(const uint32_t* below, const uint32_t* same, const uint32_t* above,
                                              uint32_t* to, std::ptrdiff_t i) {
    const __m256i sides = _mm256_add_epi32(load8(same + i - 1), load8(same + i + 1));
    const __m256i across = _mm256_add_epi32(load8(below + i), load8(above + i));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + i), _mm256_srli_epi32(_mm256_add_epi32(sides, across), 2));
}

VANISK_WIDE_TARGET void averageRangeWide(const uint32_t* below, const uint32_t* same, const uint32_t* above,
                                         uint32_t* to, std::ptrdiff_t first, std::ptrdiff_t end) {
    if (end - first >= kWideLanes) {
        std::ptrdiff_t i = first;
        for (; i + kWideLanes <= end; i += kWideLanes) averageVector8(below, same, above, to, i);
        if (i < end) averageVector8(below, same, above, to, end - kWideLanes);
        return;
    }
    for (std::ptrdiff_t i = first; i < end; ++i) averageValue(below, same, above, to, i);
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
VANISK_WIDE_TARGET void averageRowWide(const int32_t* runs, int32_t runCount, int32_t k, int32_t origin,
                                       std::ptrdiff_t planeStride, const uint32_t* below, const uint32_t* same,
                                       const uint32_t* above, uint32_t* to) {
    averageRowBody<averageRangeWide>(runs, runCount, k, origin, planeStride, below, same, above, to);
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

BlurKernels blurKernels(KernelWidth width) {
#if VANISK_WIDE_KERNELS
    if (width == KernelWidth::Wide) return BlurKernels{averageRowWide, averageRangeWide, loadChannelWide, storePixelsWide};
#else
    (void)width;
#endif
    return BlurKernels{averageRowPlain, averageRangePlain, loadChannelPlain, storePixelsPlain};
}

}  // namespace vanisk
