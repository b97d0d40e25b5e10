/*
 * Chooses between the plain and AVX2 builds, asking the processor once and keeping the answer in a
 * static.
 */
#include "stages/kernels/vector_kernels.h"

namespace vanisk {

KernelWidth widestKernels() {
#if VANISK_WIDE_KERNELS
    static const KernelWidth widest = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") ? KernelWidth::Wide : KernelWidth::Plain;
    }();
    return widest;
#else
    return KernelWidth::Plain;
#endif
}

}  // namespace vanisk
