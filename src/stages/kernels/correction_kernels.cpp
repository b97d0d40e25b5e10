/*
 * One loop body blends each value's two excesses by its ratio and is inlined into two wrappers, so
 * that each compiles it for its own instruction set; the tables export them.
 */
#include "stages/kernels/correction_kernels.h"

namespace vanisk {

namespace {

inline __attribute__((always_inline)) void ratioExcessBody(RatioBatch& batch) {
    const int values = 3 * batch.pixels;
    for (int i = 0; i < values; ++i) {
        const double a = static_cast<double>(batch.towardBlack[i]) / static_cast<double>(batch.divisor[i]);
        const double excessOverBlack = static_cast<double>(batch.overBlack[i]) * (1.0 - a);
        const double excessOverWhite = static_cast<double>(batch.overWhite[i]) * a;
        // With towardBlack 30, divisor 40, overBlack 8 and overWhite 4, a is 0.75 and the sum 2 +
        // 3 = 5; the cast drops fractions toward zero.
        batch.excess[i] = static_cast<int32_t>(excessOverBlack + excessOverWhite);
    }
}

void ratioExcessPlain(RatioBatch& batch) { ratioExcessBody(batch); }

#if VANISK_WIDE_KERNELS
VANISK_WIDE_TARGET void ratioExcessWide(RatioBatch& batch) { ratioExcessBody(batch); }
#endif

}  // namespace

const CorrectionKernels kPlainCorrectionKernels{ratioExcessPlain};
#if VANISK_WIDE_KERNELS
const CorrectionKernels kWideCorrectionKernels{ratioExcessWide};
#endif

}  // namespace vanisk
