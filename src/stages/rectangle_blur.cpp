#include "stages/rectangle_blur.h"

#include "stages/budgeted_blur.h"

namespace vanisk {

void applyRectangleBlur(const FilterInstance& instance, const LogoRectangle& destination) {
    const int32_t iterations = blurIterationsOf(instance.bb);
    if (iterations == 0) return;
    budgetedBlur(destination, instance.blurWorkA, instance.blurWorkB, instance.stageScratch, instance.featherMap,
                 iterations);
}

}  // namespace vanisk
