// Every loop of the frame stages that has a plain and an AVX2 build, one
// table of function pointers per stage, and the one place that picks them.
//
// Both builds of each loop do the same integer (or IEEE double) arithmetic on
// every value, so they give the same bytes; the wide set is taken where the
// processor has AVX2, decided once per process, at the first start. A stage
// takes its table as an argument and branches on nothing: its plain loop
// finishes what the table's loop left (the plain build of a row loop leaves
// it everything). The kernel-table test checks every entry of every set this
// processor runs against the plain one.
#pragma once

#include "stages/kernels/blur_kernels.h"
#include "stages/kernels/correction_kernels.h"
#include "stages/kernels/noise_kernels.h"
#include "stages/kernels/pass_kernels.h"
#include "stages/kernels/scene_kernels.h"
#include "stages/kernels/vector_kernels.h"

namespace vanisk {

struct KernelTables {
    CorrectionKernels correction;  // stage 3, colour correction
    SceneKernels scene;            // stage 5, scene-change measurement
    PassKernels passes;            // stage 7, interpolation passes
    BlurKernels blur;              // stages 9 and 11, the budgeted and the rectangle blur
    NoiseKernels noise;            // stage 12, noise
};

// What the processor has that a kernel set needs.
struct ProcessorFeatures {
    bool avx2 = false;
};

// This processor's answer, asked once; a build that cannot ask (no wide
// loops) reports none of them.
ProcessorFeatures processorFeatures();

// The one choice of a set: the widest a processor with `features` runs.
KernelWidth widestKernelsFor(const ProcessorFeatures& features);

// The widest set this processor runs.
KernelWidth widestKernels();

// The set of that width (a build without wide loops has the plain set under
// both names).
const KernelTables& kernelTables(KernelWidth width);

// The set the filter runs: the widest this processor runs.
const KernelTables& activeKernelTables();

}  // namespace vanisk
