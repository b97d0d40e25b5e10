/*
 * Turns a set's black deviation into a strength: deviation 100 with tolerance 80 and minimum 150
 * gives 235.
 */
#include "filter/alpha_proposal.h"

namespace vanisk {

int32_t alphaForDeviation(int32_t maxBlackDeviation, int32_t tolerance, int32_t minimum) {
    // 64 bits: the defaults file may hold any 32-bit tolerance.
    int64_t proposal = int64_t{tolerance} + 255 - maxBlackDeviation;
    if (proposal > 255) proposal = 255;
    // Comes after the cap, so a minimum above 255 wins.
    if (proposal < minimum) proposal = minimum;
    return static_cast<int32_t>(proposal);
}

int32_t proposedAlpha(const FilterInstance& instance, int32_t tolerance, int32_t minimum) {
    // An uncorrected set with kMaskBlackBitmap still takes the deviation formula.
    if (instance.correctionMode == kCorrectionNone &&
        (instance.interpMaskKind == kMaskBitmap || instance.interpMaskKind == kMaskExperimental)) {
        return 0;
    }
    return alphaForDeviation(instance.maxBlackDeviation, tolerance, minimum);
}

}  // namespace vanisk
