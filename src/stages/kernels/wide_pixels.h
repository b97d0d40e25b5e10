// What the AVX2 row kernels of the passes and the scene measurement share:
// the attribute of their entry points and eight pixels split into channels.
#pragma once

#include "stages/kernels/vector_kernels.h"

#if VANISK_WIDE_KERNELS
#include <immintrin.h>

// The wide row loops keep more vectors live than 32-bit x86 has registers,
// and the editor may call at a stack aligned to 4 bytes only: on 32-bit the
// entry points align their own stack for the 32-byte spills.
#if defined(__i386__)
#define VANISK_WIDE_ENTRY __attribute__((target("avx2"), force_align_arg_pointer))
#else
#define VANISK_WIDE_ENTRY VANISK_WIDE_TARGET
#endif

namespace vanisk {

struct SplitChannels {
    __m256i red;
    __m256i green;
    __m256i blue;
};

VANISK_WIDE_TARGET inline SplitChannels splitPixels(__m256i pixels) {
    const __m256i byte = _mm256_set1_epi32(0xff);
    return SplitChannels{_mm256_and_si256(_mm256_srli_epi32(pixels, 16), byte),
                         _mm256_and_si256(_mm256_srli_epi32(pixels, 8), byte), _mm256_and_si256(pixels, byte)};
}

}  // namespace vanisk

#endif
