// The scene measurement over whole vectors of eight edge pixels, for AVX2:
// each edge pixel's figures depend on the frame and the stored fill alone,
// and they are summed in integers, so the order of the sums cannot matter.
#pragma once

#include <cstdint>

#include "filter/filter_instance.h"
#include "stages/kernels/vector_kernels.h"
#include "stages/logo_rectangle.h"

namespace vanisk {

// The sums over the edge pixels handled so far.
struct SceneSums {
    uint32_t diffNs = 0;
    uint32_t diffEw = 0;
    int32_t changedCount = 0;
};

// Whether the rectangle's geometry suits the wide loop: the conditions of
// the passes' row loops, and a rectangle of fewer than 2^23 pixels, whose
// table indices divide exactly in single precision into rows.
bool sceneVectorsFit(const LogoRectangle& frame);

struct SceneKernels {
    // Adds the figures of edge pixels 0, 8, 16, ... in whole vectors to
    // `sums` and returns the first edge pixel left to the caller (only where
    // sceneVectorsFit holds); the plain build returns 0.
    int32_t (*edgeVectors)(const FilterInstance& instance, const LogoRectangle& frame, SceneSums& sums);
};

// The plain build, which every processor runs, and the AVX2 build (only
// where the compiler builds one, VANISK_WIDE_KERNELS); kernel_tables.h picks.
extern const SceneKernels kPlainSceneKernels;
extern const SceneKernels kWideSceneKernels;

}  // namespace vanisk
