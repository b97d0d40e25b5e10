// The codec, as the pasted logo meets it. The real logo was blended in before
// the source was encoded: its colour edges spread over the 2x2 blocks of the
// halved colour planes (4:2:0), which colour correction then leaves as
// halos, and its edges lost detail to the quantised transform, an error that
// correction amplifies by 1 / (1 − α). A logo pasted onto decoded frames
// has neither, and correction would look better on the pastes than it is.
#pragma once

#include "tune/crop_run.h"

namespace vanisk::tune {

struct TuneSamples;

// How much the colour differences vary inside the 2x2 blocks of the frame's
// grid against how much they vary from block to block, in the clean crops of
// the places: near 0 when the clip went through 4:2:0 (every block holds one
// colour, repeated or nearly so), about 1 or more for full-resolution colour.
double colourBlockRatio(const TuneSamples& samples);

// Below this the clip is taken to have been through a 4:2:0 codec whose
// decoder repeated each colour sample (x264 through ffmpeg: about 0.003),
// and the pastes go through the stand-in; above it (full-resolution colour,
// smooth generated pictures about 0.17, or a decoder that interpolated the
// colour planes) they are left as they are, which judges as before.
constexpr double kHalvedColourRatio = 0.05;

// Passes what the paste added (pasted − clean, per frame) through a codec of
// that kind: its luma (BT.601 weights) at every pixel, its colour differences
// averaged over the 2x2 blocks of the frame's grid; both planes in 4x4
// blocks of their own samples through an orthonormal Walsh-Hadamard
// transform whose coefficients are quantised in steps of `quantiserStep`
// levels (0: not at all); then back, each colour sample repeated over its
// 2x2 block as a plain decoder does. (`column`, `row`) is where the crop's
// top-left pixel lies in the frame, which places the blocks. Outside the crop
// the paste added nothing, so blocks cut by its edge hold zeros there. Plain
// arithmetic only: the same frames on every build.
void degradePastedLikeCodec(const CropRun& clean, int column, int row, double quantiserStep, CropRun& pasted);

}  // namespace vanisk::tune
