#include "stages/scene_change.h"

#include "stages/kernels/scene_kernels.h"
#include "stages/pixel_channels.h"

namespace vanisk {

namespace {

// Channels are not negative, so the truncating division equals the wide kernel's shift: 7 and 8
// give 7.
Channels averageOf(const Channels& a, const Channels& b) {
    return Channels{(a.red + b.red) / 2, (a.green + b.green) / 2, (a.blue + b.blue) / 2};
}

uint32_t channelError(const Channels& estimate, const Channels& reference) {
    return static_cast<uint32_t>(absoluteDifference(estimate.red, reference.red) +
                                 absoluteDifference(estimate.green, reference.green) +
                                 absoluteDifference(estimate.blue, reference.blue));
}

bool movedBeyond(const Channels& stored, const Channels& current, int32_t threshold) {
    return absoluteDifference(stored.red, current.red) > threshold ||
           absoluteDifference(stored.green, current.green) > threshold ||
           absoluteDifference(stored.blue, current.blue) > threshold;
}

}  // namespace

SceneMeasurement measureSceneChange(const FilterInstance& instance, const LogoRectangle& frame,
                                    const SceneKernels& kernels) {
    SceneMeasurement result;
    SceneSums sums;
    // The vector loop where the rectangle's geometry suits it; the plain loop
    // below takes the edge pixels it leaves.
    const int32_t first = sceneVectorsFit(frame) ? kernels.edgeVectors(instance, frame, sums) : 0;
    result.diffNs = sums.diffNs;
    result.diffEw = sums.diffEw;
    result.changedCount = sums.changedCount;
    const int32_t mw = frame.width;
    // The edge pixels were listed at start, in the order the interior is
    // visited, so the maps need no scan, and the row of each follows from
    // the one before without a division.
    int32_t m = 0;
    int32_t rowStart = 0;
    for (int32_t e = first; e < instance.interiorEdgeCount; ++e) {
        const int32_t index = instance.edgePixels[e];
        while (index >= rowStart + mw) {
            ++m;
            rowStart += mw;
        }
        const auto k = static_cast<std::size_t>(index);
        const int32_t j = index - rowStart;
        const int32_t rowStep = instance.rowEdgeMap[k];
        const int32_t columnStep = instance.colEdgeMap[k];

        // The keep neighbour now (E) and as stored at the last rebuild (P).
        Channels current{};
        Channels stored{};
        if (rowStep != 0) {
            current = splitPixel(*rectanglePixel(frame, m, j + rowStep));
            stored = splitPixel(instance.previousFill[tableIndex(frame, m, j + rowStep)]);
        }
        if (columnStep != 0) {
            const Channels currentAbove = splitPixel(*rectanglePixel(frame, m + columnStep, j));
            const Channels storedAbove = splitPixel(instance.previousFill[tableIndex(frame, m + columnStep, j)]);
            if (rowStep != 0) {
                current = averageOf(current, currentAbove);
                stored = averageOf(stored, storedAbove);
            } else {
                current = currentAbove;
                stored = storedAbove;
            }
        }

        const NeighbourSpan& span = instance.neighbourSpans[k];
        const Channels vertical =
            pairInterpolation(splitPixel(*pixelAtOffset(frame, span.downOffset)), span.downDistance,
                              splitPixel(*pixelAtOffset(frame, span.upOffset)), span.upDistance);
        const Channels horizontal =
            pairInterpolation(splitPixel(*pixelAtOffset(frame, span.rightOffset)), span.rightDistance,
                              splitPixel(*pixelAtOffset(frame, span.leftOffset)), span.leftDistance);
        result.diffNs += channelError(vertical, current);
        result.diffEw += channelError(horizontal, current);
        if (movedBeyond(stored, current, instance.t1)) ++result.changedCount;
    }

    result.firstPassWeight = result.diffNs > result.diffEw ? kHorizontalWeight : kVerticalWeight;
    // Without any edge pixel (nothing masked) the percentage is undefined:
    // it is taken as 0 and the frame is no scene change, whatever the setting.
    if (instance.edgeCount > 0) {
        result.scenePercent = static_cast<int32_t>(int64_t{result.changedCount} * 100 / instance.edgeCount);
        result.sceneChanged = result.scenePercent > instance.sceneChange;
    }
    return result;
}

}  // namespace vanisk
