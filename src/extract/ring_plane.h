// The picture behind the logo, predicted from a ring of pixels around the
// fitted area: where the ring is close to a plane in every channel (a flat
// sky, a wall, a smooth gradient), the plane through it is taken as the
// picture inside too.
#pragma once

#include <vector>

#include "extract/frame_view.h"

namespace vanisk::extract {

// The ring's geometry, fixed for a clip: its pixels and the inverse of the
// normal matrix of a plane fit over them.
struct RingGeometry {
    std::vector<int> columns;  // ring pixels, frame coordinates
    std::vector<int> rows;
    double centreX = 0;
    double centreY = 0;
    double scale = 1;
    double inverse[3][3] = {};
    bool planeFits = false;  // false: the ring is too thin to tilt a plane, only its mean is used
};

// One frame's plane per channel (B, G, R): value = offset + du * u + dv * v,
// u and v being the pixel's column and row relative to the centre, over the scale.
struct RingPlane {
    float offset[3] = {};
    float du[3] = {};
    float dv[3] = {};
    float roughness = 0;  // the largest channel's RMS distance of the ring from its plane
};

// The ring: pixels of `outer` that are not in `inner`.
RingGeometry makeRingGeometry(const PixelRect& inner, const PixelRect& outer);

// Fits the planes to the frame's ring; the view must cover it.
RingPlane fitRingPlane(const RingGeometry& ring, const FrameView& frame);

inline double ringU(const RingGeometry& ring, int column) { return (column - ring.centreX) / ring.scale; }
inline double ringV(const RingGeometry& ring, int row) { return (row - ring.centreY) / ring.scale; }

}  // namespace vanisk::extract
