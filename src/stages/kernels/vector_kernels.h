// Two builds of the few loops that the compiler turns into vector code: the
// plain one, which runs on every processor the filter supports (SSE2 on
// 32-bit Windows), and one for AVX2, which handles twice as many values per
// instruction. What every kernel file needs to build both; the tables of
// them and the choice between them are in kernel_tables.h.
#pragma once

// The wide build needs a compiler that builds single functions for AVX2 and
// can ask the processor what it has.
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define VANISK_WIDE_KERNELS 1
#define VANISK_WIDE_TARGET __attribute__((target("avx2")))
#else
#define VANISK_WIDE_KERNELS 0
#endif

namespace vanisk {

enum class KernelWidth { Plain, Wide };

}  // namespace vanisk
