/*
 * Keeps a copy of the rebuilt rectangle and prepares the blur that smooths it. storeFill takes the
 * copy and reuseFill pastes its masked part into later frames, so a store has to come before the
 * first paste. The blur gets its budgets from the frame's own pass state, converted in place, or,
 * for a pasted fill, from the keep mask, whose runs stay cached in the instance.
 */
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
        // Runs are column pairs with the end excluded: the pair 3, 7 pastes columns 3 to 6, four
        // pixels. A row without runs stays as it is.
        for (int32_t r = 0; r < runs.count; ++r) {
            const int32_t first = runs.first[2 * r];
            const auto length = static_cast<std::size_t>(runs.first[2 * r + 1] - first);
            std::memcpy(row + first, fillRow + first, length * sizeof(Pixel32));
        }
    }
}

namespace {

// Settings in locals and a select per element: a loop the compiler turns
// into vector code.
void mapStatesToBudgets(const int32_t* states, int32_t* budgets, std::size_t count, int32_t b2, int32_t b3) {
    // Each element is read before its slot is written, so both pointers may name the same array,
    // as in mapBlurBudgets.
    for (std::size_t k = 0; k < count; ++k) {
        const int32_t state = states[k];
        // The first two passes share one blur setting.
        const bool byPass = state == kStateFirstPass || state == kStateSecondPass;
        budgets[k] = state == kStateKeep ? 0 : (byPass ? b2 : b3);
    }
}

std::size_t pixelCount(const FilterInstance& instance) {
    return static_cast<std::size_t>(instance.maskWidth) * static_cast<std::size_t>(instance.maskHeight);
}

}  // namespace

// The states are overwritten: a second call would read budgets as states, so whatever needs the
// states has to run first.
void mapBlurBudgets(FilterInstance& instance) {
    mapStatesToBudgets(instance.passState, instance.passState, pixelCount(instance), instance.b2, instance.b3);
}

const int32_t* reuseFillBlurRuns(FilterInstance& instance) {
    // The settings are compared as given, and the flag covers the first use. The mask is not
    // compared, so the cached runs rely on keepMask staying the same.
    if (instance.reuseRunsSplit == 0 || instance.reuseRunsB2 != instance.b2 || instance.reuseRunsB3 != instance.b3) {
        mapStatesToBudgets(instance.keepMask, instance.stageScratch, pixelCount(instance), instance.b2, instance.b3);
        splitBlurBudgets(instance.stageScratch, instance.maskWidth, instance.maskHeight, fillBlurIterations(instance),
                         instance.reuseBlurRuns);
        instance.reuseRunsSplit = 1;
        instance.reuseRunsB2 = instance.b2;
        instance.reuseRunsB3 = instance.b3;
    }
    return instance.reuseBlurRuns;
}

// One iteration count serves both budgets, so the larger decides: b2 = 5 and b3 = -1 give 5.
int32_t fillBlurIterations(const FilterInstance& instance) {
    const int32_t b2 = blurIterationsOf(instance.b2);
    const int32_t b3 = blurIterationsOf(instance.b3);
    return b2 > b3 ? b2 : b3;
}

}  // namespace vanisk
