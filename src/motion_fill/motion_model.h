// The motion of the area around the logo between two frames: an affine map
// from the band coordinates of one frame to those of another, and its robust
// fit to matched points. Translation and similarity (zoom, slow rotation) are
// affine maps with fewer free parameters.
#pragma once

#include <span>

namespace vanisk::motion_fill {

// (x, y) -> (a x + b y + c, d x + e y + f).
struct AffineMap {
    double a = 1, b = 0, c = 0;
    double d = 0, e = 1, f = 0;

    double mapX(double x, double y) const { return a * x + b * y + c; }
    double mapY(double x, double y) const { return d * x + e * y + f; }
};

inline AffineMap translationMap(double dx, double dy) { return AffineMap{1, 0, dx, 0, 1, dy}; }

// outer(inner(p)).
AffineMap compose(const AffineMap& outer, const AffineMap& inner);
// The inverse map; a singular map gives the identity (no model is ever that
// degenerate after a fit, and the residual check refuses what it would give).
AffineMap invert(const AffineMap& map);

// Whether `map` zooms by no more than the factor `zoom` either way and
// turns by no more than `turn` radians (as a similarity; an affine map's
// mean turn): a fit over surroundings with little texture may go astray in
// scale and rotation while the pictures still agree.
bool withinMotion(const AffineMap& map, double zoom, double turn);

enum class MotionKind { translation, similarity, affine };

// A point of one frame and where it was found in the other.
struct PointMatch {
    double x = 0, y = 0;
    double toX = 0, toY = 0;
};

struct MotionFit {
    AffineMap map;
    int inliers = 0;
    bool valid = false;
};

// Fits the map by iteratively reweighted least squares from the median
// displacement, so points on a subject moving against the background (a
// minority) get no weight. `weights` is scratch of at least matches.size().
// A kind that the matches cannot support (too few, all in a line) falls back
// to the simpler one.
MotionFit fitMotion(std::span<const PointMatch> matches, MotionKind kind, std::span<double> scratch);

}  // namespace vanisk::motion_fill
