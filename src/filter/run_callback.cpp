#include "filter/run_callback.h"

#include <cstring>

#include "filter/filter_instance.h"
#include "stages/border_gradient.h"
#include "stages/budgeted_blur.h"
#include "stages/colour_correction.h"
#include "stages/debug_trace.h"
#include "stages/fill_reuse.h"
#include "stages/final_blend.h"
#include "stages/frame_copy.h"
#include "stages/frame_window.h"
#include "stages/interpolation_passes.h"
#include "stages/kernels/kernel_tables.h"
#include "stages/logo_rectangle.h"
#include "stages/noise.h"
#include "stages/rectangle_blur.h"
#include "stages/scene_change.h"

namespace vanisk {

namespace {

// Tables exist only between a successful start and the end, and the bitmap
// blocks can be released by a script line or a file choice that reloads the
// set; a host that runs an instance in such a state gets the plain copy
// rather than a crash.
bool readyForFrames(const FilterInstance& instance) {
    const bool tables = instance.keepMask != nullptr && instance.passState != nullptr &&
                        instance.previousFill != nullptr && instance.featherMap != nullptr &&
                        instance.blurWorkA != nullptr && instance.blurWorkB != nullptr && instance.stageScratch != nullptr &&
                        instance.edgePixels != nullptr && instance.blendTable != nullptr &&
                        instance.maskedRuns != nullptr && instance.maskedRunRowStarts != nullptr &&
                        instance.frameBlurRuns != nullptr && instance.reuseBlurRuns != nullptr &&
                        instance.featherBlurRuns != nullptr &&
                        instance.correctedColours != nullptr && instance.neighbourSpans != nullptr &&
                        instance.rowEdgeMap != nullptr && instance.colEdgeMap != nullptr;
    if (!tables) return false;
    if ((instance.correctionMode == kCorrectionBlackAndWhiteLevel || instance.correctionMode == kCorrectionBlackAndWhite) &&
        instance.blackBitmap.pixels == nullptr) {
        return false;
    }
    return instance.correctionMode != kCorrectionBlackAndWhite || instance.whiteBitmap.pixels != nullptr;
}

bool interpolates(const FilterInstance& instance) {
    return instance.interpMaskKind == kMaskBitmap || instance.interpMaskKind == kMaskBlackBitmap;
}

// The passes leave their states behind, and the fill blur turns them into
// budgets; every other frame finds the keep mask there, as the trace shows it.
void resetPassState(FilterInstance& instance) {
    const std::size_t count =
        static_cast<std::size_t>(instance.maskWidth) * static_cast<std::size_t>(instance.maskHeight);
    std::memcpy(instance.passState, instance.keepMask, count * sizeof(int32_t));
}

}  // namespace

void processFrame(const FilterActivation& activation) {
    const FrameRecord& sourceFrame = *activation.source;
    const FrameRecord& destinationFrame = *activation.destination;
    FilterInstance& instance = *static_cast<FilterInstance*>(activation.filterData);
    const auto destinationAddress = reinterpret_cast<uintptr_t>(destinationFrame.rows);
    const std::size_t frameBytes = static_cast<std::size_t>(destinationFrame.height > 0 ? destinationFrame.height : 0) *
                                   static_cast<std::size_t>(destinationFrame.width > 0 ? destinationFrame.width : 0) * 4;
    copyFrame(sourceFrame, destinationFrame, copyStoresFor(frameBytes, destinationAddress == instance.lastDestination));
    instance.lastDestination = destinationAddress;

    if (!readyForFrames(instance) || !rectangleFitsFrame(instance, sourceFrame)) return;
    if (destinationFrame.width != sourceFrame.width || destinationFrame.height != sourceFrame.height) return;
    const uint32_t frameNumber =
        activation.frameState != nullptr ? static_cast<uint32_t>(activation.frameState->currentFrame) : 0;
    if (!insideFrameWindow(instance, frameNumber)) return;

    // Both frames share one geometry: the rectangle's rows are counted with
    // the source frame's height.
    LogoRectangle destination = logoRectangleIn(instance, sourceFrame);
    destination.frameBase = reinterpret_cast<uint8_t*>(destinationFrame.rows);
    destination.pitch = destinationFrame.pitch;
    const LogoRectangle source = logoRectangleIn(instance, sourceFrame);

    // With the correction tables the blend looks the corrected colours up
    // itself, from the source; otherwise they are taken now, before any
    // stage rewrites the rectangle.
    const bool correctionInBlend = blendLooksUpCorrection(instance, destination, source);
    const KernelTables& kernels = activeKernelTables();
    if (!correctionInBlend) correctColours(instance, destination, kernels.correction);
    const double blendFactor = blendFactorFor(instance, frameNumber);
    const bool interpolating = blendFactor < 1.0 && interpolates(instance);

    SceneMeasurement measurement;
    if (interpolating) {
        applyBorderGradient(instance, destination);
        measurement = measureSceneChange(instance, destination, kernels.scene);
    }

    std::FILE* trace = nullptr;
    if (instance.debugOutput != 0) {
        trace = openDebugTrace();
        writeTraceHeader(trace, instance,
                         TraceHeader{static_cast<int32_t>(frameNumber), blendFactor, measurement.diffNs,
                                     measurement.diffEw, measurement.scenePercent});
    }

    if (interpolating && measurement.sceneChanged) {
        runInterpolationPasses(instance, destination, measurement.firstPassWeight, trace, kernels.passes);
        // Taken before any smoothing, so every reusing frame starts again
        // from the unsmoothed rebuild.
        storeFill(instance, destination);
    }

    if (blendFactor < 1.0) {
        const int32_t iterations = fillBlurIterations(instance);
        if (measurement.sceneChanged) {
            mapBlurBudgets(instance);
            if (iterations != 0) {
                budgetedBlur(destination, instance.blurWorkA, instance.blurWorkB, instance.frameBlurRuns,
                             instance.passState, iterations, kernels.blur);
            }
            resetPassState(instance);
        } else {
            reuseFill(instance, destination);
            // The budgets of the keep mask, split at start.
            const int32_t* runs = reuseFillBlurRuns(instance);
            if (iterations != 0) blurByRuns(destination, instance.blurWorkA, instance.blurWorkB, runs, kernels.blur);
        }
    }
    closeDebugTrace(trace);

    if (correctionInBlend) {
        applyCorrectingBlend(instance, destination, source, blendFactor);
    } else {
        applyFinalBlend(instance, destination, source, blendFactor);
    }
    applyRectangleBlur(instance, destination, kernels.blur);
    addNoise(instance, destination, kernels.noise);
}

int VD_CDECL runCallback(const FilterActivation* activation, const FilterFunctions*) {
    processFrame(*activation);
    return 0;
}

}  // namespace vanisk
