#include "stages/frame_window.h"

namespace vanisk {

bool insideFrameWindow(const FilterInstance& instance, uint32_t frame) {
    if (frame < instance.startFrame) return false;
    if (instance.endFrame != 0 && frame > instance.endFrame) return false;
    return true;
}

double blendFactorFor(const FilterInstance& instance, uint32_t frame) {
    double factor = instance.alpha / 255.0;
    // The frame window guarantees startFrame <= frame <= endFrame, so neither
    // unsigned difference wraps.
    if (instance.fadeIn != 0 && frame - instance.startFrame <= instance.fadeIn) factor = 0.0;
    if (instance.endFrame != 0 && instance.fadeOut != 0 && instance.endFrame - frame <= instance.fadeOut) {
        factor = 0.0;
    }
    return factor;
}

}  // namespace vanisk
