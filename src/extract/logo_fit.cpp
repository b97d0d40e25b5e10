#include "extract/logo_fit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>

#include "extract/extraction_thresholds.h"
#include "extract/half_resolution.h"
#include "extract/local_line_fit.h"
#include "extract/luma.h"
#include "extract/order_statistics.h"

namespace vanisk::extract {

namespace {

const FitThresholds& kFit = kExtractionThresholds.fit;

// The frame pixels presenceScore() reads: the 2x2 blocks on both sides of
// every edge cell. With a small margin, or where the picture's bars cut the
// ring, they reach past the ring.
PixelRect withEdgeBlocks(const PixelRect& area, const std::vector<LogoEdge>& edges) {
    int left = area.x, top = area.y, right = area.x + area.width, bottom = area.y + area.height;
    for (const LogoEdge& edge : edges) {
        const int dx = edge.axis == 0 ? 1 : 0;
        const int dy = 1 - dx;
        left = std::min(left, 2 * (edge.hx - dx));
        top = std::min(top, 2 * (edge.hy - dy));
        right = std::max(right, 2 * (edge.hx + dx) + 2);
        bottom = std::max(bottom, 2 * (edge.hy + dy) + 2);
    }
    return PixelRect{left, top, right - left, bottom - top};
}

uint64_t nextRandom(uint64_t& state) {
    // xorshift64*: reproducible choice of which flat frames to keep.
    state ^= state >> 12;
    state ^= state << 25;
    state ^= state >> 27;
    return state * 0x2545f4914f6cdd1du;
}

void keepFrame(LogoFit& fit, const FrameView& frame, const RingPlane& plane) {
    ++fit.framesKept;
    size_t slot = fit.planes.size();
    if (slot >= fit.capacity) {
        // Reservoir sampling: every frame seen has the same chance to be kept.
        slot = static_cast<size_t>(nextRandom(fit.randomState) % fit.framesKept);
        if (slot >= fit.capacity) return;
    } else {
        fit.planes.emplace_back();
        fit.crops.resize(fit.crops.size() + fit.cropBytes);
    }
    fit.planes[slot] = plane;
    uint8_t* out = fit.crops.data() + slot * fit.cropBytes;
    for (int row = 0; row < fit.ringArea.height; ++row) {
        const uint8_t* in = framePixel(frame, fit.ringArea.x, fit.ringArea.y + row);
        for (int column = 0; column < fit.ringArea.width; ++column, in += 4, out += 3) {
            out[0] = in[0];
            out[1] = in[1];
            out[2] = in[2];
        }
    }
}

void addToSpread(LogoFit& fit, const FrameView& frame) {
    ++fit.spreadFrames;
    size_t at = 0;
    size_t pixel = 0;
    for (int row = 0; row < fit.area.height; ++row) {
        const uint8_t* in = framePixel(frame, fit.area.x, fit.area.y + row);
        for (int column = 0; column < fit.area.width; ++column, in += 4, ++pixel) {
            for (int ch = 0; ch < 3; ++ch, ++at) {
                const double c = in[ch];
                fit.sum[at] += c;
                fit.sumSquares[at] += c * c;
            }
            const double y = lumaOfBytes(in);
            fit.lumaSum[pixel] += y;
            fit.lumaSumSquares[pixel] += y * y;
        }
    }
    for (size_t i = 0; i < fit.ring.columns.size(); ++i, ++pixel) {
        const uint8_t* in = framePixel(frame, fit.ring.columns[i], fit.ring.rows[i]);
        for (int ch = 0; ch < 3; ++ch) {
            const double c = in[ch];
            fit.ringSum[i * 3 + ch] += c;
            fit.ringSumSquares[i * 3 + ch] += c * c;
        }
        const double y = lumaOfBytes(in);
        fit.lumaSum[pixel] += y;
        fit.lumaSumSquares[pixel] += y * y;
    }
}

void chooseWindow(LogoFit& fit, LogoEstimate& estimate) {
    std::vector<std::pair<int64_t, bool>> frames = fit.showing;
    std::sort(frames.begin(), frames.end());
    size_t first = frames.size();
    size_t last = 0;
    for (size_t i = 0; i < frames.size(); ++i) {
        if (!frames[i].second) continue;
        first = std::min(first, i);
        last = i;
    }
    if (first == frames.size()) return;
    estimate.firstShowing = frames[first].first;
    estimate.lastShowing = frames[last].first;
    // A window only for a clear run of samples without the logo, not for a
    // few frames where it was hard to see.
    if (first >= kFit.absentRun) estimate.windowStart = frames[first - 1].first + 1;
    if (frames.size() - 1 - last >= kFit.absentRun) estimate.windowEnd = frames[last + 1].first - 1;
}

double predicted(const LogoFit& fit, const RingPlane& plane, size_t pixel, int ch) {
    const double x = plane.offset[ch] + plane.du[ch] * fit.pixelU[pixel] + plane.dv[ch] * fit.pixelV[pixel];
    return std::clamp(x, 0.0, 255.0);
}

// Every pixel the spread fit reads, area and ring, on one grid over the ring
// area: its luma variance and mean colour over the frames showing the logo.
struct SpreadGrid {
    PixelRect rect;
    size_t areaPixels = 0;
    std::vector<int> source;  // per cell: area pixel p, or areaPixels + ring pixel; -1 for neither
    std::vector<double> spread, means;  // [cell], [cell * 3 + channel]

    size_t cells() const { return source.size(); }
    size_t cellOf(int column, int row) const {
        return static_cast<size_t>(row - rect.y) * static_cast<size_t>(rect.width) + static_cast<size_t>(column - rect.x);
    }
    bool inArea(size_t cell) const { return source[cell] >= 0 && static_cast<size_t>(source[cell]) < areaPixels; }
};

SpreadGrid spreadGrid(const LogoFit& fit) {
    SpreadGrid grid;
    grid.rect = fit.ringArea;
    grid.areaPixels = static_cast<size_t>(fit.area.width) * static_cast<size_t>(fit.area.height);
    const size_t cells = static_cast<size_t>(grid.rect.width) * static_cast<size_t>(grid.rect.height);
    grid.source.assign(cells, -1);
    grid.spread.assign(cells, 0.0);
    grid.means.assign(cells * 3, 0.0);
    const double n = fit.spreadFrames;
    auto fill = [&](size_t cell, size_t index, const double* sums) {
        grid.source[cell] = static_cast<int>(index);
        const double mean = fit.lumaSum[index] / n;
        grid.spread[cell] = std::max(0.0, fit.lumaSumSquares[index] / n - mean * mean);
        for (int ch = 0; ch < 3; ++ch) grid.means[cell * 3 + ch] = sums[ch] / n;
    };
    for (int row = 0; row < fit.area.height; ++row)
        for (int column = 0; column < fit.area.width; ++column) {
            const size_t p = static_cast<size_t>(row) * static_cast<size_t>(fit.area.width) + static_cast<size_t>(column);
            fill(grid.cellOf(fit.area.x + column, fit.area.y + row), p, &fit.sum[p * 3]);
        }
    for (size_t q = 0; q < fit.ring.columns.size(); ++q)
        fill(grid.cellOf(fit.ring.columns[q], fit.ring.rows[q]), grid.areaPixels + q, &fit.ringSum[q * 3]);
    return grid;
}

// Integral images of the background cells' count, spread and mean colour,
// for their sums over squares of any size.
class BackgroundSums {
public:
    static constexpr int kPlanes = 5;  // count, spread, mean B, G, R

    BackgroundSums(const SpreadGrid& grid, const std::vector<uint8_t>& background)
        : width_(grid.rect.width), height_(grid.rect.height), stride_(static_cast<size_t>(width_) + 1),
          integral_((static_cast<size_t>(height_) + 1) * stride_ * kPlanes, 0.0) {
        for (int row = 0; row < height_; ++row)
            for (int column = 0; column < width_; ++column) {
                const size_t cell = static_cast<size_t>(row) * width_ + column;
                const bool in = background[cell] != 0;
                const double values[kPlanes] = {in ? 1.0 : 0.0, in ? grid.spread[cell] : 0.0,
                                                in ? grid.means[cell * 3] : 0.0, in ? grid.means[cell * 3 + 1] : 0.0,
                                                in ? grid.means[cell * 3 + 2] : 0.0};
                for (int k = 0; k < kPlanes; ++k) {
                    const size_t at = ((static_cast<size_t>(row) + 1) * stride_ + column + 1) * kPlanes + k;
                    integral_[at] = values[k] + integral_[at - kPlanes] + integral_[at - stride_ * kPlanes] -
                                    integral_[at - stride_ * kPlanes - kPlanes];
                }
            }
    }

    // Plane k summed over the cells of the square, cut to the grid.
    double boxSum(int left, int top, int right, int bottom, int k) const {
        left = std::max(left, 0);
        top = std::max(top, 0);
        right = std::min(right, width_ - 1);
        bottom = std::min(bottom, height_ - 1);
        auto at = [&](int r, int c) { return integral_[(static_cast<size_t>(r) * stride_ + c) * kPlanes + k]; };
        return at(bottom + 1, right + 1) - at(top, right + 1) - at(bottom + 1, left) + at(top, left);
    }

private:
    int width_, height_;
    size_t stride_;
    std::vector<double> integral_;
};

// What stands behind each area cell: its slope (how much less it spreads
// than the background near it) and the background's mean colour there.
struct Behind {
    std::vector<uint8_t> background;  // [cell]: the ring, and area cells found to be picture
    std::vector<double> slope;        // [cell]
    std::vector<double> localMean;    // [cell * 3 + channel]
};

// Background cells: the ring, and area pixels whose spread is that of their
// surroundings. Their variance and mean colour, summed over squares of
// growing size, stand for the picture behind each pixel; found again as the
// opacities settle.
Behind findBackground(const LogoFit& fit, const SpreadGrid& grid) {
    const SpreadFitThresholds& t = kExtractionThresholds.fit.spread;
    Behind behind;
    behind.background.assign(grid.cells(), 0);
    for (size_t q = 0; q < fit.ring.columns.size(); ++q)
        behind.background[grid.cellOf(fit.ring.columns[q], fit.ring.rows[q])] = 1;
    behind.slope.assign(grid.cells(), 1.0);
    behind.localMean.assign(grid.cells() * 3, 0.0);
    constexpr size_t kRadiusCount = std::size(SpreadFitThresholds{}.radii);
    for (int round = 0; round < t.rounds; ++round) {
        const BackgroundSums sums(grid, behind.background);
        for (int row = 0; row < grid.rect.height; ++row)
            for (int column = 0; column < grid.rect.width; ++column) {
                const size_t cell = static_cast<size_t>(row) * grid.rect.width + column;
                if (!grid.inArea(cell)) continue;
                for (size_t r = 0; r < kRadiusCount; ++r) {
                    const int radius = t.radii[r];
                    const int left = column - radius, top = row - radius, right = column + radius,
                              bottom = row + radius;
                    const double count = sums.boxSum(left, top, right, bottom, 0);
                    if (count < t.enoughBackground && r + 1 < kRadiusCount) continue;
                    const double spread = count > 0 ? sums.boxSum(left, top, right, bottom, 1) / count : 0.0;
                    behind.slope[cell] = spread > 1e-6 ? std::min(1.0, std::sqrt(grid.spread[cell] / spread)) : 1.0;
                    for (int ch = 0; ch < 3; ++ch)
                        behind.localMean[cell * 3 + ch] =
                            count > 0 ? sums.boxSum(left, top, right, bottom, 2 + ch) / count : 0.0;
                    break;
                }
            }
        for (size_t cell = 0; cell < grid.cells(); ++cell)
            if (grid.inArea(cell)) behind.background[cell] = behind.slope[cell] > t.backgroundSlope ? 1 : 0;
    }
    return behind;
}

// The mean picture behind the logo continues that around it most smoothly:
// a membrane over the background's means (over-relaxed Gauss-Seidel,
// started from the neighbourhood averages).
void settleMeanPicture(const SpreadGrid& grid, Behind& behind) {
    const SpreadFitThresholds& t = kExtractionThresholds.fit.spread;
    const int width = grid.rect.width;
    std::vector<double>& mean = behind.localMean;
    for (size_t cell = 0; cell < grid.cells(); ++cell)
        if (behind.background[cell])
            for (int ch = 0; ch < 3; ++ch) mean[cell * 3 + ch] = grid.means[cell * 3 + ch];
    for (int sweep = 0; sweep < t.sweeps; ++sweep) {
        double largest = 0;
        for (int row = 0; row < grid.rect.height; ++row)
            for (int column = 0; column < width; ++column) {
                const size_t cell = static_cast<size_t>(row) * width + column;
                if (behind.background[cell]) continue;
                for (int ch = 0; ch < 3; ++ch) {
                    double total = 0;
                    int count = 0;
                    if (column > 0) total += mean[(cell - 1) * 3 + ch], ++count;
                    if (column + 1 < width) total += mean[(cell + 1) * 3 + ch], ++count;
                    if (row > 0) total += mean[(cell - width) * 3 + ch], ++count;
                    if (row + 1 < grid.rect.height) total += mean[(cell + width) * 3 + ch], ++count;
                    const double next = mean[cell * 3 + ch] + t.relaxation * (total / count - mean[cell * 3 + ch]);
                    largest = std::max(largest, std::fabs(next - mean[cell * 3 + ch]));
                    mean[cell * 3 + ch] = next;
                }
            }
        if (largest < t.settled) break;
    }
}

// Without a flat ring the picture behind a pixel is unknown frame by frame,
// but over many frames c = (1 - alpha) x + alpha L spreads (1 - alpha) times
// as far as x does. How far x spreads is read from the pixels around it that
// are not logo: the ring and the area's own background pixels, nearest first,
// found again as the opacities settle.
void fitSpreads(const LogoFit& fit, LogoEstimate& estimate) {
    const SpreadGrid grid = spreadGrid(fit);
    Behind behind = findBackground(fit, grid);
    settleMeanPicture(grid, behind);

    const size_t pixels = grid.areaPixels;
    estimate.slope.assign(pixels * 3, 1.0f);
    estimate.offset.assign(pixels * 3, 0.0f);
    estimate.unexplained.assign(pixels, 0);
    estimate.changing.assign(pixels, 0);
    std::vector<double> ringSpread;
    for (size_t cell = 0; cell < grid.cells(); ++cell) {
        if (grid.source[cell] < 0) continue;
        const size_t index = static_cast<size_t>(grid.source[cell]);
        if (index >= pixels) {
            ringSpread.push_back(std::sqrt(grid.spread[cell]));
            continue;
        }
        for (int ch = 0; ch < 3; ++ch) {
            estimate.slope[index * 3 + ch] = static_cast<float>(behind.slope[cell]);
            estimate.offset[index * 3 + ch] = static_cast<float>(grid.means[cell * 3 + ch] -
                                                                 behind.slope[cell] * behind.localMean[cell * 3 + ch]);
        }
    }
    estimate.pictureSpread = median(ringSpread);
    estimate.framesUsed = fit.spreadFrames;
}

// How far the picture varies behind the logo: the median over the ring of
// its pixels' standard deviation of luma.
double ringPictureSpread(const LogoFit& fit) {
    const size_t pixels = static_cast<size_t>(fit.area.width) * static_cast<size_t>(fit.area.height);
    const double n = std::max(1, fit.spreadFrames);
    std::vector<double> spreads;
    for (size_t q = 0; q < fit.ring.columns.size(); ++q) {
        const double mean = fit.lumaSum[pixels + q] / n;
        spreads.push_back(std::sqrt(std::max(0.0, fit.lumaSumSquares[pixels + q] / n - mean * mean)));
    }
    return median(spreads);
}

// A still picture: the logo is what stands out from the plane of its ring.
void markStillLogo(const LogoFit& fit, LogoEstimate& estimate) {
    const size_t pixels = static_cast<size_t>(fit.area.width) * static_cast<size_t>(fit.area.height);
    std::vector<double> difference(pixels * 3, 0.0);
    double frames = 0;
    const int areaX = fit.area.x - fit.ringArea.x;
    const int areaY = fit.area.y - fit.ringArea.y;
    for (size_t f = 0; f < fit.planes.size(); ++f) {
        if (fit.planes[f].roughness > fit.settings.ringRoughness) continue;
        frames += 1;
        const uint8_t* crop = fit.crops.data() + f * fit.cropBytes;
        for (size_t p = 0; p < pixels; ++p) {
            const size_t row = p / static_cast<size_t>(fit.area.width) + static_cast<size_t>(areaY);
            const size_t column = p % static_cast<size_t>(fit.area.width) + static_cast<size_t>(areaX);
            const uint8_t* value = crop + (row * static_cast<size_t>(fit.ringArea.width) + column) * 3;
            for (int ch = 0; ch < 3; ++ch) difference[p * 3 + ch] += value[ch] - predicted(fit, fit.planes[f], p, ch);
        }
    }
    if (frames == 0 && fit.spreadFrames > 0) {
        // No flat ring: compare with the ring's mean colour.
        frames = fit.spreadFrames;
        for (int ch = 0; ch < 3; ++ch) {
            double ringMean = 0;
            for (size_t q = 0; q < fit.ring.columns.size(); ++q) ringMean += fit.ringSum[q * 3 + ch];
            ringMean /= static_cast<double>(fit.ring.columns.size());
            for (size_t p = 0; p < pixels; ++p) difference[p * 3 + ch] = fit.sum[p * 3 + ch] - ringMean;
        }
    }
    estimate.stillLogo.assign(pixels, 0);
    for (size_t p = 0; p < pixels && frames > 0; ++p)
        for (int ch = 0; ch < 3; ++ch)
            if (std::fabs(difference[p * 3 + ch] / frames) >= kFit.standsOut) estimate.stillLogo[p] = 1;
}

// An estimate the line fit never reached: every pixel as if no logo, for
// the spread fit to fill.
void clearEstimateIfUnfitted(size_t pixels, LogoEstimate& estimate) {
    if (!estimate.slope.empty()) return;
    estimate.slope.assign(pixels * 3, 1.0f);
    estimate.offset.assign(pixels * 3, 0.0f);
    estimate.unexplained.assign(pixels, 0);
    estimate.changing.assign(pixels, 0);
    estimate.scatter.assign(pixels, 0.0f);
}

// The spread fit's slope and offset for the pixels the line fit left.
void takeSpreadWhereNoLine(const LogoFit& fit, const LogoEstimate& spread, const std::vector<uint8_t>& fromLine,
                           LogoEstimate& estimate) {
    const size_t pixels = fromLine.size();
    clearEstimateIfUnfitted(pixels, estimate);
    for (size_t p = 0; p < pixels; ++p) {
        if (fromLine[p]) continue;
        for (int ch = 0; ch < 3; ++ch) {
            estimate.slope[p * 3 + ch] = spread.slope[p * 3 + ch];
            estimate.offset[p * 3 + ch] = spread.offset[p * 3 + ch];
        }
    }
    if (estimate.method == FitMethod::Spread) {
        estimate.scatter.clear();
        estimate.framesUsed = fit.spreadFrames;
    }
    estimate.pictureSpread = spread.pictureSpread;
}

void describeStillPicture(const LogoFit& fit, LogoEstimate& estimate) {
    estimate.method = FitMethod::Still;
    estimate.notes.clear();
    markStillLogo(fit, estimate);
    std::fill(estimate.unexplained.begin(), estimate.unexplained.end(), uint8_t{0});
    char spreadText[32];
    std::snprintf(spreadText, sizeof spreadText, "%.1f", estimate.pictureSpread);
    estimate.notes.push_back(std::string("the picture behind the logo hardly changes (it varies by ") + spreadText +
                             " levels): no opacity estimated, the set only rebuilds the logo's area (strength 0)");
}

// Whether `changed` of `logo` pixels are enough to call the logo changing.
bool enoughChanged(size_t changed, size_t logo) {
    return changed >= kFit.fewestChanged && changed * 10 > logo * kFit.changedPerTen;
}

// The frames flat around a pixel are a choice of frames: a logo whose other
// look crosses the ring never shows in them. All frames that show the logo
// spread alike only if it is the same in all of them. Empty when they agree.
std::string lineAndSpreadDisagree(const std::vector<uint8_t>& fromLine, const LogoEstimate& spread,
                                  const LogoEstimate& estimate) {
    size_t logo = 0, differ = 0;
    for (size_t p = 0; p < fromLine.size(); ++p) {
        if (!fromLine[p]) continue;
        const double line = 1.0 - estimate.slope[p * 3];
        const double all = 1.0 - spread.slope[p * 3];
        if (std::max(line, all) < kFit.comparedOpacity) continue;
        ++logo;
        differ += std::fabs(line - all) > kFit.differentOpacity ? 1 : 0;
    }
    if (!enoughChanged(differ, logo)) return {};
    return std::to_string(differ) + " of its " + std::to_string(logo) +
           " pixels look otherwise in frames around a busy picture";
}

// A logo that is animated in place leaves many of its pixels off any line.
// Empty when few are.
std::string pixelsOffAnyLine(const LogoEstimate& estimate) {
    size_t logo = 0, off = 0;
    for (size_t p = 0; p < estimate.unexplained.size(); ++p) {
        const double opacity =
            1.0 - (estimate.slope[p * 3] + estimate.slope[p * 3 + 1] + estimate.slope[p * 3 + 2]) / 3.0;
        if (opacity >= kFit.logoOpacity || estimate.unexplained[p] || estimate.changing[p]) ++logo;
        if (estimate.changing[p]) ++off;
    }
    if (!enoughChanged(off, logo)) return {};
    return std::to_string(off) + " of its " + std::to_string(logo) + " pixels follow no fixed opacity";
}

void refuseAsChanging(const std::string& detail, LogoEstimate& estimate) {
    estimate.failure = FitFailure::LogoChanges;
    estimate.changeDetail = detail;
    estimate.reason = "the logo changes over the clip (animated?): " + detail;
}

}  // namespace

LogoFit beginLogoFit(int frameWidth, int frameHeight, const PixelRect& box, const std::vector<LogoEdge>& edges,
                     const FitSettings& settings, const PixelRect& picture) {
    LogoFit fit;
    PixelRect limit = PixelRect{0, 0, frameWidth, frameHeight};
    if (picture.width > 0 && picture.height > 0 && rectContains(limit, picture) && rectContains(picture, box))
        limit = picture;
    fit.frameWidth = frameWidth;
    fit.frameHeight = frameHeight;
    fit.settings = settings;
    fit.edges = edges;
    fit.area = grownInside(box, settings.margin, limit);
    fit.ringArea = grownInside(fit.area, settings.ringWidth, limit);
    fit.ring = makeRingGeometry(fit.area, fit.ringArea);
    fit.readArea = withEdgeBlocks(fit.ringArea, edges);
    const size_t pixels = static_cast<size_t>(fit.area.width) * static_cast<size_t>(fit.area.height);
    for (int row = 0; row < fit.area.height; ++row) {
        for (int column = 0; column < fit.area.width; ++column) {
            fit.pixelU.push_back(ringU(fit.ring, fit.area.x + column));
            fit.pixelV.push_back(ringV(fit.ring, fit.area.y + row));
        }
    }
    fit.cropBytes = static_cast<size_t>(fit.ringArea.width) * static_cast<size_t>(fit.ringArea.height) * 3;
    fit.capacity = fit.cropBytes ? std::max<size_t>(16, settings.keptBytes / fit.cropBytes) : 0;
    fit.sum.assign(pixels * 3, 0.0);
    fit.sumSquares.assign(pixels * 3, 0.0);
    fit.ringSum.assign(fit.ring.columns.size() * 3, 0.0);
    fit.ringSumSquares.assign(fit.ring.columns.size() * 3, 0.0);
    fit.lumaSum.assign(pixels + fit.ring.columns.size(), 0.0);
    fit.lumaSumSquares.assign(pixels + fit.ring.columns.size(), 0.0);
    return fit;
}

double presenceScore(const LogoFit& fit, const FrameView& frame) {
    if (fit.edges.empty()) return 1.0;
    const int level = SearchSettings{}.edgeLevel;
    size_t shown = 0;
    for (const LogoEdge& edge : fit.edges) {
        const int dx = edge.axis == 0 ? 1 : 0;
        const int dy = 1 - dx;
        const int g = halfChannelAt(frame, edge.hx + dx, edge.hy + dy, edge.channel) -
                      halfChannelAt(frame, edge.hx - dx, edge.hy - dy, edge.channel);
        if (g * edge.sign >= level) ++shown;
    }
    return static_cast<double>(shown) / static_cast<double>(fit.edges.size());
}

void addFitFrame(LogoFit& fit, const FrameView& frame) {
    const size_t offered = fit.framesOffered++;
    if (fit.area.width <= 0 || fit.area.height <= 0 || !viewCovers(frame, fit.readArea)) return;
    const bool there = fit.presence.empty() ? presenceScore(fit, frame) >= fit.settings.presentScore
                                            : offered < fit.presence.size() && fit.presence[offered] != 0;
    fit.showing.emplace_back(frame.number, there);
    if (!there) return;
    addToSpread(fit, frame);
    keepFrame(fit, frame, fitRingPlane(fit.ring, frame));
}

LogoEstimate finishLogoFit(LogoFit& fit) {
    LogoEstimate estimate;
    estimate.area = fit.area;
    estimate.framesSeen = static_cast<int>(fit.showing.size());
    estimate.framesShowing = fit.spreadFrames;
    chooseWindow(fit, estimate);
    if (fit.spreadFrames < fit.settings.minimumSpreadFrames &&
        static_cast<int>(fit.planes.size()) < fit.settings.minimumLineFrames) {
        estimate.failure = FitFailure::TooFewFrames;
        estimate.reason = "the logo showed in too few frames to measure it: " + std::to_string(fit.spreadFrames) +
                          " of " + std::to_string(estimate.framesSeen);
        return estimate;
    }
    const size_t pixels = static_cast<size_t>(fit.area.width) * static_cast<size_t>(fit.area.height);
    std::vector<uint8_t> fromLine(pixels, 0);
    if (static_cast<int>(fit.planes.size()) >= fit.settings.minimumLineFrames) fromLine = fitLocalLines(fit, estimate);
    const size_t lined = static_cast<size_t>(std::count(fromLine.begin(), fromLine.end(), uint8_t{1}));
    // The spread fit: for the pixels the line fit could not take, and as a
    // check of the line fit's choice of frames.
    LogoEstimate spread;
    const bool spreadFit = fit.spreadFrames >= fit.settings.minimumSpreadFrames;
    if (spreadFit) fitSpreads(fit, spread);
    if (lined * 2 < pixels) {
        estimate.method = FitMethod::Spread;
        // Frames flat beside some pixels are common; what matters is how
        // much of the logo they cover.
        estimate.notes.push_back("few frames show a flat picture around the logo (" + std::to_string(lined) + " of " +
                                 std::to_string(pixels) +
                                 " pixels fitted on such frames): opacity estimated from the spread of the values, "
                                 "which is less exact");
    }
    if (!spreadFit && lined < pixels) {
        estimate.failure = FitFailure::TooFewFrames;
        estimate.reason = "the logo showed in too few frames to measure it: " + std::to_string(fit.spreadFrames) +
                          " of " + std::to_string(estimate.framesSeen) + ", too few of them around a flat picture";
        return estimate;
    }
    if (spreadFit) {
        takeSpreadWhereNoLine(fit, spread, fromLine, estimate);
    } else {
        clearEstimateIfUnfitted(pixels, estimate);
        estimate.pictureSpread = ringPictureSpread(fit);
    }
    if (estimate.pictureSpread < fit.settings.stillSpread) {
        describeStillPicture(fit, estimate);
        return estimate;
    }
    std::string changes;
    if (spreadFit && lined > 0) changes = lineAndSpreadDisagree(fromLine, spread, estimate);
    if (!changes.empty()) {
        refuseAsChanging(changes, estimate);
        return estimate;
    }
    changes = pixelsOffAnyLine(estimate);
    if (!changes.empty()) refuseAsChanging(changes, estimate);
    return estimate;
}

}  // namespace vanisk::extract
