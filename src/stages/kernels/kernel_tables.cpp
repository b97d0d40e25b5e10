/*
 * Turns the processor's answer into a width and the width into a table of loops. The answer, the
 * tables and the final choice are function-local statics, set on first use and fixed from then on.
 */
#include "stages/kernels/kernel_tables.h"

namespace vanisk {

namespace {

// What differs between builds: whether the compiler built the wide loops,
// and so whether there is anything to ask the processor. Nothing else here
// does.
#if VANISK_WIDE_KERNELS
const KernelTables* wideTables() {
    static const KernelTables wide{kWideCorrectionKernels, kWideSceneKernels, kWidePassKernels, kWideBlurKernels,
                                   kWideNoiseKernels};
    return &wide;
}

ProcessorFeatures askProcessor() {
    // Needed before __builtin_cpu_supports when this is reached during static initialisation,
    // possibly ahead of the runtime's own setup.
    __builtin_cpu_init();
    return ProcessorFeatures{__builtin_cpu_supports("avx2") != 0};
}
#else
const KernelTables* wideTables() { return nullptr; }

ProcessorFeatures askProcessor() { return ProcessorFeatures{}; }
#endif

const KernelTables& plainTables() {
    static const KernelTables plain{kPlainCorrectionKernels, kPlainSceneKernels, kPlainPassKernels,
                                    kPlainBlurKernels, kPlainNoiseKernels};
    return plain;
}

}  // namespace

ProcessorFeatures processorFeatures() {
    static const ProcessorFeatures features = askProcessor();
    return features;
}

KernelWidth widestKernelsFor(const ProcessorFeatures& features) {
    // Without wide loops the answer is Plain even for features that claim AVX2.
    return features.avx2 && wideTables() != nullptr ? KernelWidth::Wide : KernelWidth::Plain;
}

KernelWidth widestKernels() { return widestKernelsFor(processorFeatures()); }

const KernelTables& kernelTables(KernelWidth width) {
    const KernelTables* wide = wideTables();
    // Only the build is checked here, not the processor: a caller passing Wide must know AVX2 is
    // present before running those loops.
    return width == KernelWidth::Wide && wide != nullptr ? *wide : plainTables();
}

const KernelTables& activeKernelTables() {
    static const KernelTables& active = kernelTables(widestKernels());
    return active;
}

}  // namespace vanisk
