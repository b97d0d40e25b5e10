// Measuring the motion of the band's surroundings (everything outside the
// grown mask) between two frames: a whole-band shift search at a coarse
// level, block matches at full resolution around a predicted map, and the
// residual that tells an aligned pair from a cut or an unreliable frame.
#pragma once

#include <span>

#include "motion_fill/band_frame.h"

namespace vanisk::motion_fill {

// The luma at (x, y), bilinear between the four pixels around it; (x, y)
// must lie inside the plane.
double bilinearLuma(const LumaPlane& plane, double x, double y);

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

// Refines `map` by Gauss-Newton steps on the luma differences of the
// surroundings, each difference weighted down beyond a few levels (Huber),
// so that the alignment is as exact as the picture allows and a subject
// moving through the surroundings does not pull it; at most `iterations`
// steps.
AffineMap refineDirect(const LumaPlane& from, const LumaPlane& to, const BandMasks& masks, const AffineMap& map,
                       MotionKind kind, int iterations);

struct AlignmentResidual {
    double meanDifference = 0;  // luma levels, over all but the worst agreeing quarter
    int samples = 0;            // open pixels of `from` that landed on open pixels of `to`
    int candidates = 0;         // open pixels of `from` looked at
};

// How well `map` aligns `from`'s surroundings onto `to`'s (bilinear, on
// every other row and column), the worst agreeing quarter left out.
AlignmentResidual alignmentResidual(const LumaPlane& from, const LumaPlane& to, const BandMasks& masks,
                                    const AffineMap& map);

// True when the bilinear footprint of (x, y) lies inside the band and off
// the grown mask, so a sample there shows the scene.
inline bool openFootprint(const BandMasks& masks, double x, double y) {
    if (!(x >= 0 && y >= 0 && x <= masks.width - 1 && y <= masks.height - 1)) return false;
    const int x0 = static_cast<int>(x), y0 = static_cast<int>(y);
    const int x1 = x0 + 1 < masks.width ? x0 + 1 : x0, y1 = y0 + 1 < masks.height ? y0 + 1 : y0;
    return !masks.blockedAt(0, x0, y0) && !masks.blockedAt(0, x1, y0) && !masks.blockedAt(0, x0, y1) &&
           !masks.blockedAt(0, x1, y1);
}

}  // namespace vanisk::motion_fill
