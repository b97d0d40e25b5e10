/*
 * Blurs the rectangle by runs split from the feather map, keeping those runs in the instance
 * between calls.
 */
#include "stages/rectangle_blur.h"

#include "stages/budgeted_blur.h"

namespace vanisk {

const int32_t* featherBlurRunsFor(FilterInstance& instance) {
    const int32_t iterations = blurIterationsOf(instance.bb);
    // Only the iteration count is compared, so whoever changes the feather map or mask size must
    // clear featherRunsSplit.
    if (instance.featherRunsSplit == 0 || instance.featherRunsIterations != iterations) {
        splitBlurBudgets(instance.featherMap, instance.maskWidth, instance.maskHeight, iterations,
                         instance.featherBlurRuns);
        instance.featherRunsSplit = 1;
        instance.featherRunsIterations = iterations;
    }
    return instance.featherBlurRuns;
}

void applyRectangleBlur(FilterInstance& instance, const LogoRectangle& destination, const BlurKernels& kernels) {
    // Returning first leaves the kept runs untouched.
    if (blurIterationsOf(instance.bb) == 0) return;
    blurByRuns(destination, instance.blurWorkA, instance.blurWorkB, featherBlurRunsFor(instance), kernels);
}

}  // namespace vanisk
