#include "stages/interpolation_passes.h"

#include "stages/debug_trace.h"
#include "stages/kernels/kernel_tables.h"
#include "stages/pixel_channels.h"
#include "stages/scene_change.h"

namespace vanisk {

namespace {

// The row loops of `kernels` where the rectangle's geometry suits them (see
// passRowsFit), the plain ones elsewhere.
const PassKernels& rowKernelsFor(const LogoRectangle& frame, const PassKernels& kernels) {
    return passRowsFit(frame) ? kernels : kernelTables(KernelWidth::Plain).passes;
}

// A known partner: the nearest position along one direction whose passState
// is not waiting.
struct Partner {
    int32_t distance;  // 0: the rectangle's edge came first
    Channels colour;
};

// Why the second and third passes look for partners the way they do:
// stepping outward from every waiting pixel costs as many steps as the run of
// waiting pixels is long, for every pixel of the run. The passes visit rows
// upward and each row rightward, so the nearest known pixel on each side can
// be carried along instead:
// - below and to the left lie pixels already visited, whose state is final
//   for the pass: the last known row of each column and the last known column
//   of the row are noted as the visit passes them;
// - above and to the right lie pixels not yet visited, still in the state the
//   pass found them in. To the right, the nearest known one is looked up
//   once and holds until the visit passes it. Above, a lookup would step up
//   a column, one row (a cache line) per step; so the pass first notes, for
//   every pixel, the nearest known row above it as the states stand, in one
//   sweep down the rows, which holds for every row not yet visited.
// Either way the partner is the one that stepping outward would meet at that
// moment of the pass.
constexpr int32_t kUnknown = -1;

// The known pixels met so far below each column, and the nearest known
// pixels above each pixel, in the instance's scratch table.
struct ColumnPartners {
    int32_t* lastBelow;  // per column: row, or kUnknown when none
    int32_t* nextAbove;  // per pixel: the nearest known row above; maskHeight when none
};

// Without an interior there is nothing to visit.
bool hasInterior(const LogoRectangle& frame) { return frame.width >= 3 && frame.height >= 3; }

bool known(const FilterInstance& instance, const LogoRectangle& frame, int32_t m, int32_t j) {
    return instance.passState[tableIndex(frame, m, j)] != kStateWaiting;
}

// `above` says whether the pass looks above at all (the horizontal second
// pass does not).
ColumnPartners startColumnPartners(const FilterInstance& instance, const LogoRectangle& frame, bool above) {
    ColumnPartners partners{instance.stageScratch, instance.stageScratch + frame.width};
    for (int32_t j = 0; j < frame.width; ++j) partners.lastBelow[j] = known(instance, frame, 0, j) ? 0 : kUnknown;
    if (!above) return partners;
    const std::ptrdiff_t width = frame.width;
    int32_t* const top = partners.nextAbove + (frame.height - 1) * width;
    for (std::ptrdiff_t j = 0; j < width; ++j) top[j] = frame.height;
    for (int32_t m = frame.height - 2; m >= 0; --m) {
        int32_t* __restrict const row = partners.nextAbove + m * width;
        const int32_t* __restrict const upper = row + width;
        const int32_t* __restrict const upperStates = instance.passState + (m + 1) * width;
        const int32_t upperRow = m + 1;
        for (std::ptrdiff_t j = 0; j < width; ++j) {
            // Both read first, so the choice is a select the compiler can
            // do on whole vectors.
            const int32_t state = upperStates[j];
            const int32_t further = upper[j];
            row[j] = state != kStateWaiting ? upperRow : further;
        }
    }
    return partners;
}

Partner partnerAt(const LogoRectangle& frame, int32_t distance, int32_t m, int32_t j) {
    return Partner{distance, splitPixel(*rectanglePixel(frame, m, j))};
}

Partner partnerBelow(const LogoRectangle& frame, const ColumnPartners& partners, int32_t m, int32_t j) {
    const int32_t row = partners.lastBelow[j];
    return row == kUnknown ? Partner{0, {}} : partnerAt(frame, m - row, row, j);
}

Partner partnerAbove(const LogoRectangle& frame, const ColumnPartners& partners, int32_t m, int32_t j) {
    const int32_t row = partners.nextAbove[tableIndex(frame, m, j)];
    return row == frame.height ? Partner{0, {}} : partnerAt(frame, row - m, row, j);
}

// The row's counterpart of ColumnPartners: one visit of row m, left to right.
struct RowPartners {
    int32_t lastLeft;   // column, or kUnknown when none
    int32_t nextRight;  // column; maskWidth when none; at most the current column when not yet looked up
};

RowPartners startRowPartners(const FilterInstance& instance, const LogoRectangle& frame, int32_t m) {
    return RowPartners{known(instance, frame, m, 0) ? 0 : kUnknown, 0};
}

Partner partnerLeft(const LogoRectangle& frame, const RowPartners& partners, int32_t m, int32_t j) {
    return partners.lastLeft == kUnknown ? Partner{0, {}} : partnerAt(frame, j - partners.lastLeft, m, partners.lastLeft);
}

Partner partnerRight(const FilterInstance& instance, const LogoRectangle& frame, RowPartners& partners, int32_t m,
                     int32_t j) {
    int32_t& column = partners.nextRight;
    if (column <= j) {
        column = j + 1;
        while (column < frame.width && !known(instance, frame, m, column)) ++column;
    }
    return column == frame.width ? Partner{0, {}} : partnerAt(frame, column - j, m, column);
}

int32_t contrastDifference(int32_t below, int32_t above, int32_t left, int32_t right) {
    return absoluteDifference(below, above) - absoluteDifference(left, right);
}

// True when every channel of d lies above the bound.
bool allAbove(const Channels& d, int64_t bound) { return d.red > bound && d.green > bound && d.blue > bound; }
bool allBelow(const Channels& d, int64_t bound) { return d.red < bound && d.green < bound && d.blue < bound; }

// The weights sum to the divisor, so the sum is at most 255 times it.
int32_t fourWayChannel(int32_t below, int32_t dB, int32_t above, int32_t dA, int32_t right, int32_t dR, int32_t left,
                       int32_t dL) {
    return divideWeightedSum(below * dA + above * dB + right * dL + left * dR, dB + dA + dR + dL);
}

}  // namespace

int32_t secondPassWeightAfter(int32_t firstPassWeight) {
    return firstPassWeight == kVerticalWeight ? kHorizontalWeight : kVerticalWeight;
}

void runFirstPass(FilterInstance& instance, const LogoRectangle& rectangle, int32_t weight, const PassKernels& kernels) {
    // A copy the pixel stores cannot reach: through the reference, every
    // 32-bit store would make the compiler read the geometry again.
    const LogoRectangle frame = rectangle;
    const bool vertical = weight == kVerticalWeight;
    const auto firstPassRow = rowKernelsFor(frame, kernels).firstPassRow;
    for (int32_t m = 1; m <= frame.height - 2; ++m) {
        const std::size_t row = tableIndex(frame, m, 0);
        int32_t j = firstPassRow(FirstPassRow{frame.frameBase, rectanglePixel(frame, m, 0), instance.keepMask + row,
                                              instance.neighbourSpans + row, instance.passState + row, frame.width,
                                              vertical, instance.t1});
        for (; j <= frame.width - 2; ++j) {
            const std::size_t k = tableIndex(frame, m, j);
            if (instance.keepMask[k] != 0) continue;
            const NeighbourSpan& span = instance.neighbourSpans[k];
            // Partners are keep pixels, which no pass rewrites.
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

namespace {

// Why the second pass may skip the rest of a run once a pixel of it stays:
// its partners are the nearest known pixels on either side, and a pixel
// that stays changes neither, so the next pixel of the run meets the same
// two colours and stays too; only the distances, which the agreement does not
// read, differ. Along a row this gives a run's pixels from its left end while
// they agree; up a column, the column is marked until its next known pixel.
constexpr int32_t kColumnStays = -2;

// Row m, left to right: each run of waiting pixels between the known column
// on its left and the one on its right, from the left end.
void secondPassRow(const FilterInstance& instance, const LogoRectangle& frame, int32_t m, const PassKernels& kernels) {
    int32_t* const states = instance.passState + tableIndex(frame, m, 0);
    Pixel32* const pixels = rectanglePixel(frame, m, 0);
    const int32_t width = frame.width;
    int32_t lastLeft = states[0] != kStateWaiting ? 0 : kUnknown;
    int32_t j = 1;
    while (j <= width - 2) {
        const int32_t waiting = kernels.firstStateFrom(states, j, width - 1, true);
        if (waiting == width - 1) break;
        if (waiting > j) lastLeft = waiting - 1;
        const int32_t right = kernels.firstStateFrom(states, waiting + 1, width, false);
        if (lastLeft != kUnknown && right != width) {
            const Channels p = splitPixel(pixels[right]);
            Channels q = splitPixel(pixels[lastLeft]);
            const int32_t runEnd = right < width - 1 ? right : width - 1;
            for (int32_t c = waiting; c < runEnd && agreeWithin(p, q, instance.t2); ++c) {
                q = pairInterpolation(p, right - c, q, c - lastLeft);
                pixels[c] = composePixel(q);
                states[c] = kStateSecondPass;
                lastLeft = c;
            }
        }
        // The pixel at `right` is known: the next search starts there.
        j = right;
    }
}

// Row m of the vertical pass: every column at once, each with the last
// known row below it (or kColumnStays) in `lastBelow`.
void secondPassColumnsOfRow(const FilterInstance& instance, const LogoRectangle& frame, const ColumnPartners& columns,
                            int32_t m, const PassKernels& rowKernels) {
    const std::size_t row = tableIndex(frame, m, 0);
    int32_t* const states = instance.passState + row;
    const int32_t* const nextAbove = columns.nextAbove + row;
    int32_t* const lastBelow = columns.lastBelow;
    Pixel32* const pixels = rectanglePixel(frame, m, 0);
    const int32_t first = rowKernels.secondPassColumns(SecondPassColumns{rectanglePixel(frame, 0, 0),
                                                                         static_cast<int32_t>(frame.pitch / 4), m,
                                                                         frame.width, frame.height, states, lastBelow,
                                                                         nextAbove, instance.t2});
    for (int32_t j = first; j <= frame.width - 2; ++j) {
        if (states[j] != kStateWaiting) {
            lastBelow[j] = m;
            continue;
        }
        const int32_t below = lastBelow[j];
        if (below == kColumnStays) continue;
        const int32_t above = nextAbove[j];
        if (below != kUnknown && above != frame.height) {
            const Channels p = splitPixel(*rectanglePixel(frame, below, j));
            const Channels q = splitPixel(*rectanglePixel(frame, above, j));
            if (agreeWithin(p, q, instance.t2)) {
                pixels[j] = composePixel(pairInterpolation(p, m - below, q, above - m));
                states[j] = kStateSecondPass;
                lastBelow[j] = m;
                continue;
            }
        }
        lastBelow[j] = kColumnStays;
    }
}

}  // namespace

void runSecondPass(FilterInstance& instance, const LogoRectangle& rectangle, int32_t weight, const PassKernels& kernels) {
    // A copy the pixel stores cannot reach: through the reference, every
    // 32-bit store would make the compiler read the geometry again.
    const LogoRectangle frame = rectangle;
    if (!hasInterior(frame)) return;
    const bool vertical = weight == kVerticalWeight;
    // A pixel's partners lie in its own row (horizontal) or column
    // (vertical), so rows, or columns, do not meet.
    if (!vertical) {
        for (int32_t m = 1; m <= frame.height - 2; ++m) secondPassRow(instance, frame, m, kernels);
        return;
    }
    const ColumnPartners columns = startColumnPartners(instance, frame, true);
    const PassKernels& rowKernels = rowKernelsFor(frame, kernels);
    for (int32_t m = 1; m <= frame.height - 2; ++m) secondPassColumnsOfRow(instance, frame, columns, m, rowKernels);
}

void runThirdPass(const FilterInstance& instance, const LogoRectangle& rectangle, const PassKernels& kernels) {
    // A copy the pixel stores cannot reach: through the reference, every
    // 32-bit store would make the compiler read the geometry again.
    const LogoRectangle frame = rectangle;
    // The comparisons take t3 and its negation in 64 bits, so a threshold of
    // INT32_MIN from the defaults file cannot overflow.
    const int64_t threshold = instance.t3;
    if (!hasInterior(frame)) return;
    // No state changes in this pass, so the partners are those of the states
    // the second pass left.
    const ColumnPartners columns = startColumnPartners(instance, frame, true);
    const auto thirdPassRow = rowKernelsFor(frame, kernels).thirdPassRow;
    for (int32_t m = 1; m <= frame.height - 2; ++m) {
        RowPartners row = startRowPartners(instance, frame, m);
        // The plain loop below takes over with the partners the row kernel
        // leaves: the column table and the last known column on the left;
        // the one on the right is looked up again.
        const std::size_t k = tableIndex(frame, m, 0);
        int32_t j = thirdPassRow(ThirdPassRow{rectanglePixel(frame, 0, 0), static_cast<int32_t>(frame.pitch / 4), m,
                                              frame.width, frame.height, instance.passState + k, columns.lastBelow,
                                              columns.nextAbove + k, instance.t3},
                                 row.lastLeft);
        for (; j <= frame.width - 2; ++j) {
            if (instance.passState[tableIndex(frame, m, j)] != kStateWaiting) {
                columns.lastBelow[j] = m;
                row.lastLeft = j;
                continue;
            }
            const Partner below = partnerBelow(frame, columns, m, j);
            const Partner above = partnerAbove(frame, columns, m, j);
            const Partner right = partnerRight(instance, frame, row, m, j);
            const Partner left = partnerLeft(frame, row, m, j);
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
                            std::FILE* trace, const PassKernels& kernels) {
    runFirstPass(instance, frame, firstPassWeight, kernels);
    writeFirstPassBlock(trace, instance, firstPassWeight);
    const int32_t secondPassWeight = secondPassWeightAfter(firstPassWeight);
    runSecondPass(instance, frame, secondPassWeight, kernels);
    writeSecondPassBlock(trace, instance, secondPassWeight);
    runThirdPass(instance, frame, kernels);
    // The third pass writes no state, so this block repeats the one before;
    // the heading is the second pass's, as the trace has always read.
    writeSecondPassBlock(trace, instance, secondPassWeight);
}

}  // namespace vanisk
