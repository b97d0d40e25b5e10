#include "stages/fill_reuse.h"

#include <cstring>

#include "stages/budgeted_blur.h"
#include "stages/interpolation_passes.h"
#include "tables/masked_runs.h"

namespace vanisk {

// Both loops go row by row through locals: the stores are 32-bit integers,
// which the compiler must otherwise assume may change the instance's and the
// rectangle's fields.
void storeFill(FilterInstance& instance, const LogoRectangle& frame) {
    Pixel32* const previousFill = instance.previousFill;
    const std::size_t width = static_cast<std::size_t>(frame.width);
    for (int32_t m = 0; m < frame.height; ++m) {
        std::memcpy(previousFill + tableIndex(frame, m, 0), rectanglePixel(frame, m, 0), width * sizeof(Pixel32));
    }
}

void reuseFill(const FilterInstance& instance, const LogoRectangle& frame) {
    const Pixel32* const previousFill = instance.previousFill;
    for (int32_t m = 0; m < frame.height; ++m) {
        Pixel32* const row = rectanglePixel(frame, m, 0);
        const Pixel32* const fillRow = previousFill + tableIndex(frame, m, 0);
        const RowRuns runs = maskedRunsOfRow(instance, m);
        for (int32_t r = 0; r < runs.count; ++r) {
            const int32_t first = runs.first[2 * r];
            const auto length = static_cast<std::size_t>(runs.first[2 * r + 1] - first);
            std::memcpy(row + first, fillRow + first, length * sizeof(Pixel32));
        }
    }
}

void mapBlurBudgets(FilterInstance& instance) {
    const std::size_t count =
        static_cast<std::size_t>(instance.maskWidth) * static_cast<std::size_t>(instance.maskHeight);
    // Settings in locals and a select per element: a loop the compiler
    // turns into vector code.
    int32_t* const passState = instance.passState;
    const int32_t b2 = instance.b2;
    const int32_t b3 = instance.b3;
    for (std::size_t k = 0; k < count; ++k) {
        const int32_t state = passState[k];
        // The first two passes share one blur setting.
        const bool byPass = state == kStateFirstPass || state == kStateSecondPass;
        passState[k] = state == kStateKeep ? 0 : (byPass ? b2 : b3);
    }
}

int32_t fillBlurIterations(const FilterInstance& instance) {
    const int32_t b2 = blurIterationsOf(instance.b2);
    const int32_t b3 = blurIterationsOf(instance.b3);
    return b2 > b3 ? b2 : b3;
}

}  // namespace vanisk
