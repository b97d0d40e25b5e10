// Decides whether the picture around the logo has changed since the last
// rebuild, and in which direction the first interpolation pass works.
#pragma once

#include <cstdint>

#include "filter/filter_instance.h"
#include "stages/kernels/scene_kernels.h"
#include "stages/logo_rectangle.h"

namespace vanisk {

constexpr int32_t kVerticalWeight = 1;    // from the keep pixels below and above
constexpr int32_t kHorizontalWeight = 2;  // from the keep pixels right and left

struct SceneMeasurement {
    uint32_t diffNs = 0;       // error of vertical interpolation at the edge pixels
    uint32_t diffEw = 0;       // error of horizontal interpolation
    int32_t changedCount = 0;  // edge pixels whose keep neighbour moved by more than t1
    int32_t scenePercent = 0;  // changedCount * 100 / edgeCount; 0 without edge pixels
    int32_t firstPassWeight = kVerticalWeight;
    bool sceneChanged = false;
};

// Compares the keep neighbours of the interior edge pixels with previousFill
// and the two directional estimates with those neighbours. Reads the frame
// and the instance, changes neither. `kernel` picks the build of the loop,
// which gives the same figures either way.
SceneMeasurement measureSceneChange(const FilterInstance& instance, const LogoRectangle& frame,
                                    const SceneKernels& kernels);

}  // namespace vanisk
