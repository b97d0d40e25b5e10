#include "motion_fill/motion_model.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace vanisk::motion_fill {

AffineMap compose(const AffineMap& outer, const AffineMap& inner) {
    return AffineMap{outer.a * inner.a + outer.b * inner.d, outer.a * inner.b + outer.b * inner.e,
                     outer.a * inner.c + outer.b * inner.f + outer.c, outer.d * inner.a + outer.e * inner.d,
                     outer.d * inner.b + outer.e * inner.e, outer.d * inner.c + outer.e * inner.f + outer.f};
}

AffineMap invert(const AffineMap& map) {
    const double det = map.a * map.e - map.b * map.d;
    if (std::fabs(det) < 1e-12) return AffineMap{};
    const double a = map.e / det, b = -map.b / det, d = -map.d / det, e = map.a / det;
    return AffineMap{a, b, -(a * map.c + b * map.f), d, e, -(d * map.c + e * map.f)};
}

bool withinMotion(const AffineMap& map, double zoom, double turn) {
    // Products and squares only, no library routine: the same on every build.
    const double area = map.a * map.e - map.b * map.d;  // the squared scale
    if (!(area <= zoom * zoom && area * zoom * zoom >= 1)) return false;
    // For a similarity, (d - b) / 2 is the scale times the sine of the turn.
    const double sine = 0.5 * (map.d - map.b);
    return sine * sine <= turn * turn * area;
}

namespace {

double medianOf(std::span<double> values) {
    const std::size_t middle = values.size() / 2;
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(middle), values.end());
    return values[middle];
}

struct WeightedMeans {
    double weight = 0, x = 0, y = 0, toX = 0, toY = 0;
};

WeightedMeans weightedMeans(std::span<const PointMatch> matches, std::span<const double> weights) {
    WeightedMeans means;
    for (std::size_t i = 0; i < matches.size(); ++i) {
        const double w = weights[i];
        means.weight += w;
        means.x += w * matches[i].x;
        means.y += w * matches[i].y;
        means.toX += w * matches[i].toX;
        means.toY += w * matches[i].toY;
    }
    if (means.weight > 0) {
        means.x /= means.weight;
        means.y /= means.weight;
        means.toX /= means.weight;
        means.toY /= means.weight;
    }
    return means;
}

// The weighted least-squares map of the kind, on coordinates centred at the
// weighted means so that the sums stay well conditioned. False when the
// points cannot hold that kind (then the caller takes a simpler one).
bool weightedFit(std::span<const PointMatch> matches, std::span<const double> weights, MotionKind kind,
                 AffineMap& map) {
    const WeightedMeans m = weightedMeans(matches, weights);
    if (m.weight <= 0) return false;
    if (kind == MotionKind::translation) {
        map = translationMap(m.toX - m.x, m.toY - m.y);
        return true;
    }
    double sxx = 0, sxy = 0, syy = 0, sxX = 0, syX = 0, sxY = 0, syY = 0;
    for (std::size_t i = 0; i < matches.size(); ++i) {
        const double w = weights[i];
        if (w <= 0) continue;
        const double x = matches[i].x - m.x, y = matches[i].y - m.y;
        const double tx = matches[i].toX - m.toX, ty = matches[i].toY - m.toY;
        sxx += w * x * x;
        sxy += w * x * y;
        syy += w * y * y;
        sxX += w * x * tx;
        syX += w * y * tx;
        sxY += w * x * ty;
        syY += w * y * ty;
    }
    // The points must spread over a few pixels in both directions.
    const double spread = sxx + syy;
    if (spread < 4.0 * m.weight) return false;
    double a, b, d, e;
    if (kind == MotionKind::similarity) {
        a = (sxX + syY) / spread;
        const double rotation = (sxY - syX) / spread;
        b = -rotation;
        d = rotation;
        e = a;
    } else {
        const double det = sxx * syy - sxy * sxy;
        if (det < 1e-3 * spread * spread) return false;
        a = (sxX * syy - syX * sxy) / det;
        b = (syX * sxx - sxX * sxy) / det;
        d = (sxY * syy - syY * sxy) / det;
        e = (syY * sxx - sxY * sxy) / det;
    }
    map = AffineMap{a, b, m.toX - (a * m.x + b * m.y), d, e, m.toY - (d * m.x + e * m.y)};
    return true;
}

// sqrt of the sum rather than std::hypot: sqrt is rounded exactly on every
// build, while hypot is a library routine that glibc and mingw may round
// differently, and the residual decides which matches the fit keeps.
double residualOf(const AffineMap& map, const PointMatch& match) {
    const double dx = map.mapX(match.x, match.y) - match.toX;
    const double dy = map.mapY(match.x, match.y) - match.toY;
    return std::sqrt(dx * dx + dy * dy);
}

}  // namespace

MotionFit fitMotion(std::span<const PointMatch> matches, MotionKind kind, std::span<double> scratch) {
    MotionFit fit;
    const std::size_t n = matches.size();
    if (n < 3 || scratch.size() < 2 * n) return fit;
    std::span<double> work = scratch.first(n), residuals = scratch.subspan(n, n);

    for (std::size_t i = 0; i < n; ++i) work[i] = matches[i].toX - matches[i].x;
    const double medianX = medianOf(work);
    for (std::size_t i = 0; i < n; ++i) work[i] = matches[i].toY - matches[i].y;
    const double medianY = medianOf(work);
    AffineMap map = translationMap(medianX, medianY);

    const int minimumPoints = kind == MotionKind::affine ? 6 : kind == MotionKind::similarity ? 4 : 3;
    double cutoff = 0;
    for (int iteration = 0; iteration < 8; ++iteration) {
        for (std::size_t i = 0; i < n; ++i) residuals[i] = residualOf(map, matches[i]);
        std::copy(residuals.begin(), residuals.end(), work.begin());
        // Tukey's biweight at three robust standard deviations; the floor
        // keeps sub-pixel noise from shrinking the inliers to none.
        cutoff = std::max(0.75, 3.0 * 1.4826 * medianOf(work));
        int kept = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const double u = residuals[i] / cutoff;
            work[i] = u < 1 ? (1 - u * u) * (1 - u * u) : 0;
            kept += u < 1;
        }
        MotionKind fitted = kept >= minimumPoints ? kind : MotionKind::translation;
        AffineMap next;
        if (!weightedFit(matches, work, fitted, next)) {
            fitted = fitted == MotionKind::affine ? MotionKind::similarity : MotionKind::translation;
            if (!weightedFit(matches, work, fitted, next) && !weightedFit(matches, work, MotionKind::translation, next))
                return fit;
        }
        map = next;
    }
    for (std::size_t i = 0; i < n; ++i) fit.inliers += residualOf(map, matches[i]) < cutoff;
    fit.map = map;
    fit.valid = fit.inliers >= 3;
    return fit;
}

}  // namespace vanisk::motion_fill
