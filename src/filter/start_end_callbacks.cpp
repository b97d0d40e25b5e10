#include "filter/start_end_callbacks.h"

#include "bitmaps/bitmap_set.h"
#include "tables/startup_tables.h"
#include "platform/platform.h"
#include "stages/kernels/kernel_tables.h"
#include "stages/noise_generator.h"

namespace vanisk {

void fitLogoRectangle(FilterInstance& instance, int32_t frameWidth, int32_t frameHeight) {
    if (instance.logoX > frameWidth - instance.maskWidth) instance.logoX = frameWidth - instance.maskWidth;
    if (instance.logoY > frameHeight - instance.maskHeight) instance.logoY = frameHeight - instance.maskHeight;
}

int startInstance(FilterInstance& instance, const FilterActivation& activation, StartReport* report) {
    if (report != nullptr) *report = StartReport{};
    // A start may follow a failed start without an end in between.
    releaseInstanceBlocks(instance);

    int result = loadBitmapSet(instance, report != nullptr ? &report->bitmaps : nullptr);
    if (result != 0 && report != nullptr) report->failure = StartFailure::BitmapSet;
    fitLogoRectangle(instance, activation.source->width, activation.source->height);
    // A rectangle still reaching outside the frame (a negative position, or a
    // bitmap larger than the frame) would make every stage touch pixels that
    // are not there.
    if (result == 0 && (instance.logoX < 0 || instance.logoY < 0)) {
        if (report != nullptr) report->failure = StartFailure::RectangleOutside;
        result = 1;
    }
    if (result == 0) result = buildStartupTables(instance, activation, report);
    seedNoiseGenerator(platform::noiseSeed());
    // The processor is asked which loops it runs here, not in the first frame.
    activeKernelTables();
    // A failed start owns nothing: the editor may drop the instance without an end.
    if (result != 0) releaseInstanceBlocks(instance);
    return result;
}

void releaseInstanceBlocks(FilterInstance& instance) {
    releaseBitmapSet(instance);
    releaseStartupTables(instance);
}

int VD_CDECL startCallback(FilterActivation* activation, const FilterFunctions*) {
    return startInstance(*static_cast<FilterInstance*>(activation->filterData), *activation, nullptr);
}

int VD_CDECL endCallback(FilterActivation* activation, const FilterFunctions*) {
    releaseInstanceBlocks(*static_cast<FilterInstance*>(activation->filterData));
    return 0;
}

}  // namespace vanisk
