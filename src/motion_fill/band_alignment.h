// Measuring the motion of the band's surroundings (everything outside the
// grown mask) between two frames: a whole-band shift search at a coarse
// level, block matches at full resolution around a predicted map, and the
// residual that tells an aligned pair from a cut or an unreliable frame.
#pragma once

#include <algorithm>
#include <span>
#include <vector>

#include "motion_fill/band_frame.h"

namespace vanisk::motion_fill {

// The luma at (x, y), bilinear between the four pixels around it; (x, y)
// must lie inside the plane. Inline: the alignment samples it per pixel.
inline double bilinearLuma(const LumaPlane& plane, double x, double y) {
    const int x0 = static_cast<int>(x), y0 = static_cast<int>(y);
    const int x1 = std::min(plane.width - 1, x0 + 1), y1 = std::min(plane.height - 1, y0 + 1);
    const double fx = x - x0, fy = y - y0;
    const double top = plane.at(x0, y0) + fx * (plane.at(x1, y0) - plane.at(x0, y0));
    const double bottom = plane.at(x0, y1) + fx * (plane.at(x1, y1) - plane.at(x0, y1));
    return top + fy * (bottom - top);
}

struct ShiftSearch {
    int dx = 0, dy = 0;  // at the searched level
    bool found = false;
};

// The integer shift within `radius` of (centreX, centreY) that minimises the
// mean absolute luma difference of the open pixels of `from` and the open
// pixels they land on in `to`, at `level`.
ShiftSearch searchShift(const LumaPlane& from, const LumaPlane& to, const BandMasks& masks, int level, int centreX,
                        int centreY, int radius);

// The most block matches a band can give (its block grid).
int blockCapacity(const BandMasks& masks);

// Matches the textured open blocks of `from` in `to` within `radius` pixels
// of where `predicted` puts them, to a sub-pixel; writes up to out.size()
// matches (block centres) and returns their number.
int matchBlocks(const LumaPlane& from, const LumaPlane& to, const BandMasks& masks, const AffineMap& predicted,
                int radius, std::span<PointMatch> out);

// The worst agreeing part of the surroundings left out of the residual:
// one in this many samples.
inline constexpr int kTrimmedPart = 4;

// A sample point of the frame aligned from, for the direct refinement.
struct RefinePoint {
    int x = 0, y = 0;
    double unitX = 0, unitY = 0;  // offset from the logo's middle, in the refinement's units
    // The frame's own, gathered per frame.
    double value = 0;
    double gradientX = 0, gradientY = 0;  // central differences
};

// A sample point of the frame aligned from, for the residual.
struct ResidualPoint {
    int x = 0, y = 0;
    int value = 0;  // the frame's own, gathered per frame
};

// What the alignment reads of the frame it aligns from, at the open pixels
// it samples: the points are the band's (its masks decide them), the values
// and gradients the frame's. A borrow aligns the frame it fills against
// every frame around it, and gathering these once per frame spares each of
// those alignments reading and differencing them again.
struct AlignedSamples {
    std::vector<RefinePoint> refine;    // the refinement's grid, open pixels
    std::vector<ResidualPoint> residual;  // every other row and column, open pixels
    // The residual's points whose own bilinear footprint is open: where
    // the unmoved map lands them on open pixels.
    std::vector<ResidualPoint> unmoved;
};

// The sample points of a band, with room for a frame's values; made once.
AlignedSamples alignedSamplesOf(const BandMasks& masks);
// Reads the frame's values and gradients at the points.
void gatherAlignedSamples(const LumaPlane& from, AlignedSamples& samples);

// Refines `map` by Gauss-Newton steps on the luma differences of the
// surroundings, each difference weighted down beyond a few levels (Huber),
// so that the alignment is as exact as the picture allows and a subject
// moving through the surroundings does not pull it; at most `iterations`
// steps. `from`: the gathered samples of the frame aligned from.
AffineMap refineDirect(const AlignedSamples& from, const LumaPlane& to, const BandMasks& masks, const AffineMap& map,
                       MotionKind kind, int iterations);

struct AlignmentResidual {
    double meanDifference = 0;  // luma levels, over all but the worst agreeing quarter
    int samples = 0;            // open pixels of `from` that landed on open pixels of `to`
    int candidates = 0;         // open pixels of `from` looked at
};

// How well `map` aligns `from`'s surroundings onto `to`'s (bilinear, on
// every other row and column), the worst agreeing quarter left out.
AlignmentResidual alignmentResidual(const AlignedSamples& from, const LumaPlane& to, const BandMasks& masks,
                                    const AffineMap& map);
// The same for the unmoved map (AffineMap{}), whose samples land on whole
// pixels: counted in whole levels, with the same result.
AlignmentResidual unmovedResidual(const AlignedSamples& from, const LumaPlane& to);

// True when the bilinear footprint of (x, y) lies inside the band and off
// the grown mask, so a sample there shows the scene.
inline bool openFootprint(const BandMasks& masks, double x, double y) {
    if (!(x >= 0 && y >= 0 && x <= masks.width - 1 && y <= masks.height - 1)) return false;
    const int x0 = static_cast<int>(x), y0 = static_cast<int>(y);
    return masks.footprintBlocked[static_cast<std::size_t>(y0) * masks.width + x0] == 0;
}

}  // namespace vanisk::motion_fill
