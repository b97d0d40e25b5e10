// Two builds of the few loops that the compiler turns into vector code: the
// plain one, which runs on every processor the filter supports (SSE2 on
// 32-bit Windows), and one for AVX2, which handles twice as many values per
// instruction. Both do the same integer arithmetic on every value, so they
// give the same bytes; the wider one is taken where the processor has it.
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

// The widest build this processor runs, decided once per process.
KernelWidth widestKernels();

}  // namespace vanisk
