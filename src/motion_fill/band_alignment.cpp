#include "motion_fill/band_alignment.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>

namespace vanisk::motion_fill {

namespace {

// Blocks of 16 pixels on a grid of 8: small enough that a zoom moves a
// block's pixels alike, large enough to hold texture in codec noise.
constexpr int kBlock = 16;
constexpr int kBlockStep = 8;

// Whether a block of `from` carries texture in both directions, so that its
// match is not a slide along an edge or over a flat patch.
bool textured(const LumaPlane& plane, int x0, int y0) {
    int horizontal = 0, vertical = 0;
    for (int y = y0; y < y0 + kBlock - 1; ++y) {
        for (int x = x0; x < x0 + kBlock - 1; ++x) {
            horizontal += std::abs(plane.at(x + 1, y) - plane.at(x, y));
            vertical += std::abs(plane.at(x, y + 1) - plane.at(x, y));
        }
    }
    const int minimum = 2 * (kBlock - 1) * (kBlock - 1);  // two levels a pixel on average
    return horizontal >= minimum && vertical >= minimum;
}

int64_t blockDifference(const LumaPlane& from, const LumaPlane& to, int x0, int y0, int dx, int dy) {
    int64_t sum = 0;
    for (int y = y0; y < y0 + kBlock; ++y) {
        const uint8_t* a = from.values.data() + static_cast<std::size_t>(y) * from.width + x0;
        const uint8_t* b = to.values.data() + static_cast<std::size_t>(y + dy) * to.width + x0 + dx;
        for (int x = 0; x < kBlock; ++x) {
            const int d = a[x] - b[x];
            sum += d * d;
        }
    }
    return sum;
}

// The vertex of the parabola through three costs, as an offset from the
// middle one, within half a pixel.
double parabolaOffset(int64_t before, int64_t middle, int64_t after) {
    const double curvature = static_cast<double>(before) - 2.0 * static_cast<double>(middle) + static_cast<double>(after);
    if (curvature <= 0) return 0;
    return std::clamp(0.5 * static_cast<double>(before - after) / curvature, -0.5, 0.5);
}

}  // namespace

ShiftSearch searchShift(const LumaPlane& from, const LumaPlane& to, const BandMasks& masks, int level, int centreX,
                        int centreY, int radius) {
    const std::vector<uint8_t>& blocked = masks.blocked[level];
    const int w = from.width, h = from.height;
    // A shift must keep a fair part of the surroundings in view.
    const int64_t minimumOverlap = std::max(16, masks.openPixels[level] / 5);
    ShiftSearch best;
    double bestMean = std::numeric_limits<double>::max();
    for (int dy = centreY - radius; dy <= centreY + radius; ++dy) {
        for (int dx = centreX - radius; dx <= centreX + radius; ++dx) {
            int64_t sum = 0, count = 0;
            for (int y = std::max(0, -dy); y < std::min(h, h - dy); ++y) {
                const uint8_t* a = from.values.data() + static_cast<std::size_t>(y) * w;
                const uint8_t* b = to.values.data() + static_cast<std::size_t>(y + dy) * w + dx;
                const uint8_t* blockedA = blocked.data() + static_cast<std::size_t>(y) * w;
                const uint8_t* blockedB = blocked.data() + static_cast<std::size_t>(y + dy) * w + dx;
                // Without a branch, so that the compiler runs it on vectors.
                int32_t rowSum = 0, rowCount = 0;
                for (int x = std::max(0, -dx); x < std::min(w, w - dx); ++x) {
                    const int32_t open = (blockedA[x] | blockedB[x]) == 0;
                    rowSum += open * std::abs(a[x] - b[x]);
                    rowCount += open;
                }
                sum += rowSum;
                count += rowCount;
            }
            if (count < minimumOverlap) continue;
            const double mean = static_cast<double>(sum) / static_cast<double>(count);
            // Ties go to the smaller shift, so a flat band stays put.
            if (mean < bestMean - 1e-9 ||
                (mean < bestMean + 1e-9 && std::abs(dx) + std::abs(dy) < std::abs(best.dx) + std::abs(best.dy))) {
                bestMean = mean;
                best = ShiftSearch{dx, dy, true};
            }
        }
    }
    return best;
}

int blockCapacity(const BandMasks& masks) {
    const int columns = masks.width >= kBlock ? (masks.width - kBlock) / kBlockStep + 1 : 0;
    const int rows = masks.height >= kBlock ? (masks.height - kBlock) / kBlockStep + 1 : 0;
    return columns * rows;
}

int matchBlocks(const LumaPlane& from, const LumaPlane& to, const BandMasks& masks, const AffineMap& predicted,
                int radius, std::span<PointMatch> out) {
    int found = 0;
    const int window = 2 * radius + 1;
    // Costs of the window, row by row; radius is small (a few pixels).
    constexpr int kMaxWindow = 17;
    if (window > kMaxWindow) return 0;
    int64_t costs[kMaxWindow * kMaxWindow];
    constexpr int64_t kUnmatched = std::numeric_limits<int64_t>::max();
    for (int y0 = 0; y0 + kBlock <= masks.height; y0 += kBlockStep) {
        for (int x0 = 0; x0 + kBlock <= masks.width; x0 += kBlockStep) {
            if (found >= static_cast<int>(out.size())) return found;
            if (!masks.clear(x0, y0, kBlock, kBlock) || !textured(from, x0, y0)) continue;
            const double cx = x0 + 0.5 * (kBlock - 1), cy = y0 + 0.5 * (kBlock - 1);
            const int px = static_cast<int>(std::lround(predicted.mapX(cx, cy) - cx));
            const int py = static_cast<int>(std::lround(predicted.mapY(cx, cy) - cy));
            int64_t best = kUnmatched;
            int bestX = 0, bestY = 0;
            for (int j = 0; j < window; ++j) {
                for (int i = 0; i < window; ++i) {
                    const int dx = px - radius + i, dy = py - radius + j;
                    int64_t& cost = costs[j * window + i];
                    cost = kUnmatched;
                    if (x0 + dx < 0 || y0 + dy < 0 || x0 + dx + kBlock > masks.width || y0 + dy + kBlock > masks.height)
                        continue;
                    if (!masks.clear(x0 + dx, y0 + dy, kBlock, kBlock)) continue;
                    cost = blockDifference(from, to, x0, y0, dx, dy);
                    if (cost < best) {
                        best = cost;
                        bestX = i;
                        bestY = j;
                    }
                }
            }
            // A minimum on the window's edge may lie beyond it; a poor
            // minimum is a different picture (a subject, a flash).
            if (best == kUnmatched || bestX == 0 || bestY == 0 || bestX == window - 1 || bestY == window - 1) continue;
            if (best > 400 * kBlock * kBlock) continue;
            const auto at = [&](int i, int j) { return costs[j * window + i]; };
            if (at(bestX - 1, bestY) == kUnmatched || at(bestX + 1, bestY) == kUnmatched ||
                at(bestX, bestY - 1) == kUnmatched || at(bestX, bestY + 1) == kUnmatched)
                continue;
            const double subX = parabolaOffset(at(bestX - 1, bestY), best, at(bestX + 1, bestY));
            const double subY = parabolaOffset(at(bestX, bestY - 1), best, at(bestX, bestY + 1));
            out[found++] = PointMatch{cx, cy, cx + px - radius + bestX + subX, cy + py - radius + bestY + subY};
        }
    }
    return found;
}

namespace {

double centralX(const LumaPlane& plane, int x, int y) {
    const int west = x > 0 ? x - 1 : x, east = x + 1 < plane.width ? x + 1 : x;
    return (plane.at(east, y) - plane.at(west, y)) / static_cast<double>(east - west);
}

double centralY(const LumaPlane& plane, int x, int y) {
    const int north = y > 0 ? y - 1 : y, south = y + 1 < plane.height ? y + 1 : y;
    return (plane.at(x, south) - plane.at(x, north)) / static_cast<double>(south - north);
}

// Solves the n x n system (n <= 6) in place by elimination with partial
// pivoting; false when it is singular.
bool solveSmall(double (&matrix)[6][6], double (&vector)[6], int n) {
    for (int column = 0; column < n; ++column) {
        int pivot = column;
        for (int row = column + 1; row < n; ++row)
            if (std::fabs(matrix[row][column]) > std::fabs(matrix[pivot][column])) pivot = row;
        if (std::fabs(matrix[pivot][column]) < 1e-9) return false;
        if (pivot != column) {
            for (int k = 0; k < n; ++k) std::swap(matrix[pivot][k], matrix[column][k]);
            std::swap(vector[pivot], vector[column]);
        }
        for (int row = column + 1; row < n; ++row) {
            const double factor = matrix[row][column] / matrix[column][column];
            for (int k = column; k < n; ++k) matrix[row][k] -= factor * matrix[column][k];
            vector[row] -= factor * vector[column];
        }
    }
    for (int row = n - 1; row >= 0; --row) {
        double value = vector[row];
        for (int k = row + 1; k < n; ++k) value -= matrix[row][k] * vector[k];
        vector[row] = value / matrix[row][row];
    }
    return true;
}

// Parameters on coordinates centred at the logo, in units of 32 pixels for
// the linear part, so that the system is well conditioned.
constexpr double kUnit = 32;

// Differences counted in quarter levels.
constexpr int kResidualBins = 1024;

// The refinement's grid: about 4000 samples whatever the band's size, as
// more do not sharpen a fit of at most six numbers.
int refineStep(const BandMasks& masks) {
    int step = 2;
    while (masks.openPixels[0] / (step * step) > 4000) ++step;
    return step;
}

template <MotionKind kKind>
AffineMap refineWith(const AlignedSamples& from, const LumaPlane& to, const BandMasks& masks, const AffineMap& map,
                     int iterations) {
    constexpr double kHuber = 6;  // luma levels
    constexpr int parameters = kKind == MotionKind::translation ? 2 : kKind == MotionKind::similarity ? 4 : 6;
    const double ox = masks.logo.x + 0.5 * masks.logo.width, oy = masks.logo.y + 0.5 * masks.logo.height;
    const std::ptrdiff_t stride = to.width;
    const double lastX = masks.width - 2, lastY = masks.height - 2;
    AffineMap current = map;
    for (int iteration = 0; iteration < iterations; ++iteration) {
        double normal[6][6] = {}, right[6] = {};
        int used = 0;
        for (const RefinePoint& point : from.refine) {
            const int x = point.x, y = point.y;
            const double qx = current.mapX(x, y), qy = current.mapY(x, y);
            // A pixel in from the band's edge: the bilinear footprint and
            // the central differences below stay inside without clamping.
            if (!(qx >= 1 && qy >= 1 && qx <= lastX && qy <= lastY)) continue;
            const int x0 = static_cast<int>(qx), y0 = static_cast<int>(qy);
            if (masks.footprintBlocked[static_cast<std::size_t>(y0) * masks.width + x0]) continue;
            const uint8_t* top = to.values.data() + y0 * stride + x0;
            const double fx = qx - x0, fy = qy - y0;
            const double upper = top[0] + fx * (top[1] - top[0]);
            const double lower = top[stride] + fx * (top[stride + 1] - top[stride]);
            const double sampled = upper + fy * (lower - upper);
            // The mean of the two pictures' gradients, each at its own
            // nearest pixel (which converges as fast as the gradient
            // sampled where the map lands, for no samples).
            const uint8_t* near = to.values.data() + static_cast<int>(qy + 0.5) * stride + static_cast<int>(qx + 0.5);
            const double gx = 0.5 * (point.gradientX + (near[1] - near[-1]) * 0.5);
            const double gy = 0.5 * (point.gradientY + (near[stride] - near[-stride]) * 0.5);
            const double r = sampled - point.value;
            const double weight = std::fabs(r) <= kHuber ? 1.0 : kHuber / std::fabs(r);
            const double cx = point.unitX, cy = point.unitY;
            double j[6];
            j[0] = gx;
            j[1] = gy;
            if constexpr (kKind == MotionKind::similarity) {
                j[2] = cx * gx + cy * gy;   // scale
                j[3] = -cy * gx + cx * gy;  // rotation
            } else if constexpr (kKind == MotionKind::affine) {
                j[2] = cx * gx;
                j[3] = cy * gx;
                j[4] = cx * gy;
                j[5] = cy * gy;
            }
            for (int row = 0; row < parameters; ++row) {
                right[row] -= weight * j[row] * r;
                for (int column = row; column < parameters; ++column) normal[row][column] += weight * j[row] * j[column];
            }
            ++used;
        }
        for (int row = 1; row < parameters; ++row)
            for (int column = 0; column < row; ++column) normal[row][column] = normal[column][row];
        if (used < 4 * parameters || !solveSmall(normal, right, parameters)) return current;
        // The step moves the map at the logo's middle by (right[0], right[1])
        // and changes its linear part by the rest, per unit of offset.
        double da = 0, db = 0, dd = 0, de = 0;
        if constexpr (kKind == MotionKind::similarity) {
            da = de = right[2] / kUnit;
            db = -right[3] / kUnit;
            dd = right[3] / kUnit;
        } else if constexpr (kKind == MotionKind::affine) {
            da = right[2] / kUnit;
            db = right[3] / kUnit;
            dd = right[4] / kUnit;
            de = right[5] / kUnit;
        }
        current.a += da;
        current.b += db;
        current.d += dd;
        current.e += de;
        current.c += right[0] - da * ox - db * oy;
        current.f += right[1] - dd * ox - de * oy;
        if (std::fabs(right[0]) + std::fabs(right[1]) < 0.002) break;
    }
    return current;
}

// The mean of the best agreeing samples, all but one in kTrimmedPart, from
// their differences binned in quarter levels, so that a subject moving
// through the surroundings does not refuse a frame whose background lines up.
double trimmedMean(const int (&counts)[kResidualBins], const double (&sums)[kResidualBins], int samples) {
    const int kept = samples - samples / kTrimmedPart;
    double sum = 0;
    int taken = 0;
    for (int bin = 0; bin < kResidualBins && taken < kept; ++bin) {
        const int take = std::min(counts[bin], kept - taken);
        if (take == 0) continue;
        sum += sums[bin] * take / counts[bin];
        taken += take;
    }
    return taken > 0 ? sum / taken : 0;
}

}  // namespace

AlignedSamples alignedSamplesOf(const BandMasks& masks) {
    AlignedSamples samples;
    const double ox = masks.logo.x + 0.5 * masks.logo.width, oy = masks.logo.y + 0.5 * masks.logo.height;
    const int step = refineStep(masks);
    for (int y = 0; y < masks.height; y += step) {
        for (int x = 0; x < masks.width; x += step) {
            if (masks.blockedAt(0, x, y)) continue;
            RefinePoint point;
            point.x = x;
            point.y = y;
            point.unitX = (x - ox) / kUnit;
            point.unitY = (y - oy) / kUnit;
            samples.refine.push_back(point);
        }
    }
    for (int y = 0; y < masks.height; y += 2) {
        for (int x = 0; x < masks.width; x += 2) {
            if (masks.blockedAt(0, x, y)) continue;
            samples.residual.push_back(ResidualPoint{x, y, 0});
            if (openFootprint(masks, x, y)) samples.unmoved.push_back(ResidualPoint{x, y, 0});
        }
    }
    return samples;
}

void gatherAlignedSamples(const LumaPlane& from, AlignedSamples& samples) {
    for (RefinePoint& point : samples.refine) {
        point.value = from.at(point.x, point.y);
        point.gradientX = centralX(from, point.x, point.y);
        point.gradientY = centralY(from, point.x, point.y);
    }
    for (ResidualPoint& point : samples.residual) point.value = from.at(point.x, point.y);
    for (ResidualPoint& point : samples.unmoved) point.value = from.at(point.x, point.y);
}

AffineMap refineDirect(const AlignedSamples& from, const LumaPlane& to, const BandMasks& masks, const AffineMap& map,
                       MotionKind kind, int iterations) {
    switch (kind) {
        case MotionKind::translation: return refineWith<MotionKind::translation>(from, to, masks, map, iterations);
        case MotionKind::similarity: return refineWith<MotionKind::similarity>(from, to, masks, map, iterations);
        case MotionKind::affine: break;
    }
    return refineWith<MotionKind::affine>(from, to, masks, map, iterations);
}

AlignmentResidual alignmentResidual(const AlignedSamples& from, const LumaPlane& to, const BandMasks& masks,
                                    const AffineMap& map) {
    int counts[kResidualBins] = {};
    double sums[kResidualBins] = {};
    AlignmentResidual residual;
    residual.candidates = static_cast<int>(from.residual.size());
    for (const ResidualPoint& point : from.residual) {
        const double tx = map.mapX(point.x, point.y), ty = map.mapY(point.x, point.y);
        if (!openFootprint(masks, tx, ty)) continue;
        const double difference = std::fabs(point.value - bilinearLuma(to, tx, ty));
        const int bin = std::min(kResidualBins - 1, static_cast<int>(difference * 4));
        ++counts[bin];
        sums[bin] += difference;
        ++residual.samples;
    }
    residual.meanDifference = trimmedMean(counts, sums, residual.samples);
    return residual;
}

AlignmentResidual unmovedResidual(const AlignedSamples& from, const LumaPlane& to) {
    // Unmoved, a sample lands on its own pixel, where the bilinear value is
    // that pixel's: every difference is a whole number of levels, and its
    // quarter-level bin and the sum of the bin follow from the count alone
    // (whole numbers add up exactly in a double).
    int levels[256] = {};
    for (const ResidualPoint& point : from.unmoved) ++levels[std::abs(point.value - to.at(point.x, point.y))];
    int counts[kResidualBins] = {};
    double sums[kResidualBins] = {};
    for (int level = 0; level < 256; ++level) {
        counts[4 * level] = levels[level];
        sums[4 * level] = static_cast<double>(level) * levels[level];
    }
    AlignmentResidual residual;
    residual.candidates = static_cast<int>(from.residual.size());
    residual.samples = static_cast<int>(from.unmoved.size());
    residual.meanDifference = trimmedMean(counts, sums, residual.samples);
    return residual;
}

}  // namespace vanisk::motion_fill
