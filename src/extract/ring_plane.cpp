/*
 * Fits a least-squares plane per colour channel to the pixels surrounding a rectangle. What
 * depends only on pixel positions, the pixel list and the inverted 3x3 normal matrix, is worked
 * out once by makeRingGeometry; fitRingPlane then needs a single pass over a frame's ring pixels
 * and a multiplication by that inverse. Both take u and v from ringU and ringV, so a plane only
 * has meaning together with the geometry it was fitted with.
 */
#include "extract/ring_plane.h"

#include <algorithm>
#include <cmath>

namespace vanisk::extract {

RingGeometry makeRingGeometry(const PixelRect& inner, const PixelRect& outer) {
    RingGeometry ring;
    // The centre lies midway between the first and last pixel: x 10 and width 4 cover columns
    // 10..13, centre 11.5.
    ring.centreX = inner.x + (inner.width - 1) / 2.0;
    ring.centreY = inner.y + (inner.height - 1) / 2.0;
    // Half the longer side keeps u and v within -1..1 inside the rectangle; the floor of 1
    // prevents a division by zero when it is empty.
    ring.scale = std::max(1.0, std::max(inner.width, inner.height) / 2.0);
    for (int row = outer.y; row < outer.y + outer.height; ++row) {
        for (int column = outer.x; column < outer.x + outer.width; ++column) {
            const bool inside = column >= inner.x && column < inner.x + inner.width && row >= inner.y &&
                                row < inner.y + inner.height;
            if (inside) continue;
            ring.columns.push_back(column);
            ring.rows.push_back(row);
        }
    }
    double m[3][3] = {};
    for (size_t i = 0; i < ring.columns.size(); ++i) {
        const double basis[3] = {1.0, ringU(ring, ring.columns[i]), ringV(ring, ring.rows[i])};
        for (int a = 0; a < 3; ++a)
            for (int b = 0; b < 3; ++b) m[a][b] += basis[a] * basis[b];
    }
    // m[0][0] is the pixel count n, so comparing the determinant with n cubed makes the test
    // independent of the ring's size. Pixels all in one row share one v, which makes the
    // determinant 0.
    const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                       m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                       m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    // A ring on one side only cannot fix the tilt across it.
    ring.planeFits = ring.columns.size() >= 12 && std::fabs(det) > 1e-6 * m[0][0] * m[0][0] * m[0][0];
    if (ring.planeFits) {
        ring.inverse[0][0] = (m[1][1] * m[2][2] - m[1][2] * m[2][1]) / det;
        ring.inverse[0][1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) / det;
        ring.inverse[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) / det;
        ring.inverse[1][0] = (m[1][2] * m[2][0] - m[1][0] * m[2][2]) / det;
        ring.inverse[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) / det;
        ring.inverse[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) / det;
        ring.inverse[2][0] = (m[1][0] * m[2][1] - m[1][1] * m[2][0]) / det;
        ring.inverse[2][1] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) / det;
        ring.inverse[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) / det;
    }
    return ring;
}

RingPlane fitRingPlane(const RingGeometry& ring, const FrameView& frame) {
    RingPlane plane;
    const size_t n = ring.columns.size();
    // Without pixels there is no mean to divide out; the huge roughness marks the plane as
    // unusable.
    if (n == 0) {
        plane.roughness = 1e9f;
        return plane;
    }
    double sum[3][3] = {};  // channel, basis
    double squares[3] = {};
    for (size_t i = 0; i < n; ++i) {
        const uint8_t* pixel = framePixel(frame, ring.columns[i], ring.rows[i]);
        const double u = ringU(ring, ring.columns[i]);
        const double v = ringV(ring, ring.rows[i]);
        for (int ch = 0; ch < 3; ++ch) {
            const double z = pixel[ch];
            sum[ch][0] += z;
            sum[ch][1] += z * u;
            sum[ch][2] += z * v;
            squares[ch] += z * z;
        }
    }
    double worst = 0;
    for (int ch = 0; ch < 3; ++ch) {
        double coefficients[3] = {sum[ch][0] / static_cast<double>(n), 0.0, 0.0};
        if (ring.planeFits) {
            for (int a = 0; a < 3; ++a)
                coefficients[a] = ring.inverse[a][0] * sum[ch][0] + ring.inverse[a][1] * sum[ch][1] +
                                  ring.inverse[a][2] * sum[ch][2];
        }
        // For a least-squares solution the squared residuals sum to squares minus this product,
        // which saves a second pass. With the mean alone, values 10 and 14 give 296 - 288 = 8, a
        // mean square of 4 and a roughness of 2.
        const double explained =
            coefficients[0] * sum[ch][0] + coefficients[1] * sum[ch][1] + coefficients[2] * sum[ch][2];
        // Rounding can push the difference slightly below 0 on a perfect fit, and the square root
        // would then be NaN.
        const double meanSquare = std::max(0.0, squares[ch] - explained) / static_cast<double>(n);
        worst = std::max(worst, meanSquare);
        plane.offset[ch] = static_cast<float>(coefficients[0]);
        plane.du[ch] = static_cast<float>(coefficients[1]);
        plane.dv[ch] = static_cast<float>(coefficients[2]);
    }
    plane.roughness = static_cast<float>(std::sqrt(worst));
    return plane;
}

}  // namespace vanisk::extract
