/*
 * Saves the rectangle's pixels for reuse and turns pass states into blur budgets. reuseFill
 * restores only masked pixels from the copy storeFill made, so a store must come first.
 */
#include "processing/fill_reuse.h"

#include "processing/interpolation_passes.h"

namespace vanisk {

void storeFill(FilterInstance& instance, const LogoRectangle& frame) {
    for (int32_t m = 0; m < frame.height; ++m) {
        for (int32_t j = 0; j < frame.width; ++j) {
            instance.previousFill[tableIndex(frame, m, j)] = *rectanglePixel(frame, m, j);
        }
    }
}

void reuseFill(const FilterInstance& instance, const LogoRectangle& frame) {
    for (int32_t m = 0; m < frame.height; ++m) {
        for (int32_t j = 0; j < frame.width; ++j) {
            const std::size_t k = tableIndex(frame, m, j);
            if (instance.keepMask[k] == 0) *rectanglePixel(frame, m, j) = instance.previousFill[k];
        }
    }
}

// Overwrites passState in place, so it must run after the passes and only once: a second run would
// read budgets as states.
void mapBlurBudgets(FilterInstance& instance) {
    const std::size_t count =
        static_cast<std::size_t>(instance.maskWidth) * static_cast<std::size_t>(instance.maskHeight);
    for (std::size_t k = 0; k < count; ++k) {
        int32_t& state = instance.passState[k];
        if (state == kStateKeep) {
            state = 0;
        } else if (state == kStateFirstPass || state == kStateSecondPass) {
            state = instance.b2;  // the first two passes share one blur setting
        } else {
            state = instance.b3;
        }
    }
}

// The larger budget, with negatives as 0: b2 = 3 and b3 = 5 give 5 iterations, of which first-pass
// pixels join only the last 3.
int32_t fillBlurIterations(const FilterInstance& instance) {
    const int32_t b2 = instance.b2 < 0 ? 0 : instance.b2;
    const int32_t b3 = instance.b3 < 0 ? 0 : instance.b3;
    return b2 > b3 ? b2 : b3;
}

}  // namespace vanisk
