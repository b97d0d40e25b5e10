#include "stages/kernels/kernel_tables.h"

namespace vanisk {

namespace {

KernelTables tablesOf(KernelWidth width) {
    return KernelTables{correctionKernels(width), sceneKernels(width), passKernels(width), blurKernels(width),
                        noiseKernels(width)};
}

}  // namespace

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

const KernelTables& kernelTables(KernelWidth width) {
    static const KernelTables plain = tablesOf(KernelWidth::Plain);
    static const KernelTables wide = tablesOf(KernelWidth::Wide);
    return width == KernelWidth::Wide ? wide : plain;
}

const KernelTables& activeKernelTables() {
    static const KernelTables& active = kernelTables(widestKernels());
    return active;
}

}  // namespace vanisk
