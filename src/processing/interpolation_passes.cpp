#include "processing/interpolation_passes.h"

#include "processing/debug_trace.h"
#include "processing/pixel_channels.h"
#include "processing/scene_change.h"

namespace vanisk {

namespace {

// A known partner found by stepping outward through passState.
struct Partner {
    int32_t distance;  // 0: the scan met the rectangle's edge first
    Channels colour;
};

// Steps from (m, j) by (rowStep, columnStep) to the first position whose
// passState is not 0. A successful start guarantees a keep pixel in every
// direction of every masked interior pixel, so the edge is never reached;
// should it be, the partner is reported missing instead of read outside.
Partner scanToKnown(const FilterInstance& instance, const LogoRectangle& frame, int32_t m, int32_t j, int32_t rowStep,
                    int32_t columnStep) {
    for (int32_t d = 1;; ++d) {
        const int32_t row = m + rowStep * d;
        const int32_t column = j + columnStep * d;
        if (row < 0 || row >= frame.height || column < 0 || column >= frame.width) return Partner{0, {}};
        if (instance.passState[tableIndex(frame, row, column)] != kStateWaiting) {
            return Partner{d, splitPixel(*rectanglePixel(frame, row, column))};
        }
    }
}

int32_t contrastDifference(int32_t below, int32_t above, int32_t left, int32_t right) {
    return absoluteDifference(below, above) - absoluteDifference(left, right);
}

// True when every channel of d lies above the bound.
bool allAbove(const Channels& d, int64_t bound) { return d.red > bound && d.green > bound && d.blue > bound; }
bool allBelow(const Channels& d, int64_t bound) { return d.red < bound && d.green < bound && d.blue < bound; }

int32_t fourWayChannel(int32_t below, int32_t dB, int32_t above, int32_t dA, int32_t right, int32_t dR, int32_t left,
                       int32_t dL) {
    return (below * dA + above * dB + right * dL + left * dR) / (dB + dA + dR + dL);
}

}  // namespace

int32_t secondPassWeightAfter(int32_t firstPassWeight) {
    return firstPassWeight == kVerticalWeight ? kHorizontalWeight : kVerticalWeight;
}

void runFirstPass(FilterInstance& instance, const LogoRectangle& frame, int32_t weight) {
    for (int32_t m = 1; m <= frame.height - 2; ++m) {
        for (int32_t j = 1; j <= frame.width - 2; ++j) {
            const std::size_t k = tableIndex(frame, m, j);
            if (instance.keepMask[k] != 0) continue;
            const NeighbourSpan& span = instance.neighbourSpans[k];
            // Partners are keep pixels, which no pass rewrites.
            const bool vertical = weight == kVerticalWeight;
            const int32_t dp = vertical ? span.downDistance : span.rightDistance;
            const int32_t dq = vertical ? span.upDistance : span.leftDistance;
            const Channels p = splitPixel(*pixelAtOffset(frame, vertical ? span.downOffset : span.rightOffset));
            const Channels q = splitPixel(*pixelAtOffset(frame, vertical ? span.upOffset : span.leftOffset));
            if (!agreeWithin(p, q, instance.t1)) continue;
            *rectanglePixel(frame, m, j) = composePixel(pairInterpolation(p, dp, q, dq));
            instance.passState[k] = kStateFirstPass;
        }
    }
}

void runSecondPass(FilterInstance& instance, const LogoRectangle& frame, int32_t weight) {
    const bool vertical = weight == kVerticalWeight;
    for (int32_t m = 1; m <= frame.height - 2; ++m) {
        for (int32_t j = 1; j <= frame.width - 2; ++j) {
            const std::size_t k = tableIndex(frame, m, j);
            if (instance.passState[k] != kStateWaiting) continue;
            // Below and above, or right and left; a pixel written earlier in
            // this pass already counts as known.
            const Partner p =
                vertical ? scanToKnown(instance, frame, m, j, -1, 0) : scanToKnown(instance, frame, m, j, 0, 1);
            const Partner q =
                vertical ? scanToKnown(instance, frame, m, j, 1, 0) : scanToKnown(instance, frame, m, j, 0, -1);
            if (p.distance == 0 || q.distance == 0) continue;
            if (!agreeWithin(p.colour, q.colour, instance.t2)) continue;
            *rectanglePixel(frame, m, j) = composePixel(pairInterpolation(p.colour, p.distance, q.colour, q.distance));
            instance.passState[k] = kStateSecondPass;
        }
    }
}

void runThirdPass(const FilterInstance& instance, const LogoRectangle& frame) {
    // The comparisons take t3 and its negation in 64 bits, so a threshold of
    // INT32_MIN from the defaults file cannot overflow.
    const int64_t threshold = instance.t3;
    for (int32_t m = 1; m <= frame.height - 2; ++m) {
        for (int32_t j = 1; j <= frame.width - 2; ++j) {
            if (instance.passState[tableIndex(frame, m, j)] != kStateWaiting) continue;
            const Partner below = scanToKnown(instance, frame, m, j, -1, 0);
            const Partner above = scanToKnown(instance, frame, m, j, 1, 0);
            const Partner right = scanToKnown(instance, frame, m, j, 0, 1);
            const Partner left = scanToKnown(instance, frame, m, j, 0, -1);
            if (below.distance == 0 || above.distance == 0 || right.distance == 0 || left.distance == 0) continue;

            // Vertical contrast minus horizontal contrast, per channel.
            const Channels d{
                contrastDifference(below.colour.red, above.colour.red, left.colour.red, right.colour.red),
                contrastDifference(below.colour.green, above.colour.green, left.colour.green, right.colour.green),
                contrastDifference(below.colour.blue, above.colour.blue, left.colour.blue, right.colour.blue)};
            enum class Rule { FourWay, Horizontal, Vertical } rule = Rule::FourWay;
            if (allAbove(d, threshold)) rule = Rule::Horizontal;
            // Tested second, so it wins when both hold (only with t3 negative).
            if (allBelow(d, -threshold)) rule = Rule::Vertical;

            Channels colour{};
            if (rule == Rule::Vertical) {
                colour = pairInterpolation(below.colour, below.distance, above.colour, above.distance);
            } else if (rule == Rule::Horizontal) {
                colour = pairInterpolation(right.colour, right.distance, left.colour, left.distance);
            } else {
                const int32_t dB = below.distance, dA = above.distance, dR = right.distance, dL = left.distance;
                colour = Channels{fourWayChannel(below.colour.red, dB, above.colour.red, dA, right.colour.red, dR,
                                                 left.colour.red, dL),
                                  fourWayChannel(below.colour.green, dB, above.colour.green, dA, right.colour.green, dR,
                                                 left.colour.green, dL),
                                  fourWayChannel(below.colour.blue, dB, above.colour.blue, dA, right.colour.blue, dR,
                                                 left.colour.blue, dL)};
            }
            // No state: a pixel of this pass never serves as another's partner.
            *rectanglePixel(frame, m, j) = composePixel(colour);
        }
    }
}

void runInterpolationPasses(FilterInstance& instance, const LogoRectangle& frame, int32_t firstPassWeight,
                            std::FILE* trace) {
    runFirstPass(instance, frame, firstPassWeight);
    writeFirstPassBlock(trace, instance, firstPassWeight);
    const int32_t secondPassWeight = secondPassWeightAfter(firstPassWeight);
    runSecondPass(instance, frame, secondPassWeight);
    writeSecondPassBlock(trace, instance, secondPassWeight);
    runThirdPass(instance, frame);
    // The third pass writes no state, so this block repeats the one before;
    // the heading is the second pass's, as the trace has always read.
    writeSecondPassBlock(trace, instance, secondPassWeight);
}

}  // namespace vanisk
