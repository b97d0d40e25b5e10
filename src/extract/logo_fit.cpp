#include "extract/logo_fit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "extract/half_resolution.h"

namespace vanisk::extract {

namespace {

// Opacity from which a pixel counts as part of the logo when the fit judges
// whether the values follow one line.
constexpr double kLogoOpacity = 0.05;

PixelRect grownInside(const PixelRect& box, int by, const PixelRect& limit) {
    const int left = std::max(limit.x, box.x - by);
    const int top = std::max(limit.y, box.y - by);
    const int right = std::min(limit.x + limit.width, box.x + box.width + by);
    const int bottom = std::min(limit.y + limit.height, box.y + box.height + by);
    return PixelRect{left, top, std::max(0, right - left), std::max(0, bottom - top)};
}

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

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    const size_t middle = values.size() / 2;
    std::nth_element(values.begin(), values.begin() + static_cast<ptrdiff_t>(middle), values.end());
    return values[middle];
}

// BT.601 luma weights of B, G and R. Opacity is one number per pixel, and the
// luma of a decoded 4:2:0 picture keeps the full resolution that its chroma
// lost: fitted on luma, a thin stroke's opacity is not diluted by the colour
// of its neighbours. Only the colour is then fitted per channel.
constexpr double kLumaWeight[3] = {0.114, 0.587, 0.299};

double lumaOfBytes(const uint8_t* bgr) {
    return kLumaWeight[0] * bgr[0] + kLumaWeight[1] * bgr[1] + kLumaWeight[2] * bgr[2];
}

uint64_t nextRandom(uint64_t& state) {
    // xorshift64*: reproducible choice of which flat frames to keep.
    state ^= state >> 12;
    state ^= state << 25;
    state ^= state >> 27;
    return state * 0x2545f4914f6cdd1du;
}

void keepFlatFrame(LogoFit& fit, const FrameView& frame, const RingPlane& plane) {
    ++fit.flatSeen;
    size_t slot = fit.planes.size();
    if (slot >= fit.capacity) {
        // Reservoir sampling: every flat frame seen has the same chance to be kept.
        slot = static_cast<size_t>(nextRandom(fit.randomState) % fit.flatSeen);
        if (slot >= fit.capacity) return;
    } else {
        fit.planes.emplace_back();
        fit.crops.resize(fit.crops.size() + fit.cropBytes);
    }
    fit.planes[slot] = plane;
    uint8_t* out = fit.crops.data() + slot * fit.cropBytes;
    for (int row = 0; row < fit.area.height; ++row) {
        const uint8_t* in = framePixel(frame, fit.area.x, fit.area.y + row);
        for (int column = 0; column < fit.area.width; ++column, in += 4, out += 3) {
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
    constexpr size_t kAbsentRun = 3;
    if (first >= kAbsentRun) estimate.windowStart = frames[first - 1].first + 1;
    if (frames.size() - 1 - last >= kAbsentRun) estimate.windowEnd = frames[last + 1].first - 1;
}

double predicted(const LogoFit& fit, const RingPlane& plane, size_t pixel, int ch) {
    const double x = plane.offset[ch] + plane.du[ch] * fit.pixelU[pixel] + plane.dv[ch] * fit.pixelV[pixel];
    return std::clamp(x, 0.0, 255.0);
}

struct LineSums {
    double n = 0, x = 0, c = 0, xx = 0, xc = 0;
    void add(double px, double pc) {
        n += 1;
        x += px;
        c += pc;
        xx += px * px;
        xc += px * pc;
    }
    // slope and offset; false when x did not vary.
    bool solve(double& slope, double& offset) const {
        if (n < 2) return false;
        const double varX = xx - x * x / n;
        if (varX < 1e-6 * n) return false;
        slope = (xc - x * c / n) / varX;
        offset = (c - slope * x) / n;
        return true;
    }
};

double lumaOfPrediction(const LogoFit& fit, const RingPlane& plane, size_t pixel) {
    double y = 0;
    for (int ch = 0; ch < 3; ++ch) y += kLumaWeight[ch] * predicted(fit, plane, pixel, ch);
    return y;
}

double lumaOfCrop(const uint8_t* crop, size_t pixel) { return lumaOfBytes(crop + pixel * 3); }

// The robust line fit over the kept flat-ring frames.
void fitLines(const LogoFit& fit, LogoEstimate& estimate) {
    const size_t pixels = static_cast<size_t>(fit.area.width) * static_cast<size_t>(fit.area.height);
    const size_t frames = fit.planes.size();
    std::vector<LineSums> sums(pixels);
    for (size_t f = 0; f < frames; ++f) {
        const uint8_t* crop = fit.crops.data() + f * fit.cropBytes;
        for (size_t p = 0; p < pixels; ++p) sums[p].add(lumaOfPrediction(fit, fit.planes[f], p), lumaOfCrop(crop, p));
    }
    std::vector<double> slope(pixels, 1.0), offset(pixels, 0.0);
    for (size_t p = 0; p < pixels; ++p) sums[p].solve(slope[p], offset[p]);

    // Frames whose inside is not what the ring says (something inside the
    // area that the ring does not touch) are dropped as a whole.
    std::vector<double> frameError(frames, 0.0);
    for (size_t f = 0; f < frames; ++f) {
        const uint8_t* crop = fit.crops.data() + f * fit.cropBytes;
        double total = 0;
        size_t count = 0;
        for (size_t p = 0; p < pixels; ++p) {
            if (slope[p] < 0.2) continue;  // opaque: the picture does not show
            total += std::fabs(lumaOfCrop(crop, p) - (slope[p] * lumaOfPrediction(fit, fit.planes[f], p) + offset[p]));
            ++count;
        }
        frameError[f] = count ? total / static_cast<double>(count) : 0.0;
    }
    const double typicalError = median(frameError);
    std::vector<size_t> kept;
    for (size_t f = 0; f < frames; ++f)
        if (frameError[f] <= std::max(2.5 * typicalError, typicalError + 4.0)) kept.push_back(f);
    estimate.framesUsed = static_cast<int>(kept.size());
    estimate.framesFlat = static_cast<int>(frames);

    estimate.slope.assign(pixels * 3, 1.0f);
    estimate.offset.assign(pixels * 3, 0.0f);
    estimate.unexplained.assign(pixels, 0);
    estimate.changing.assign(pixels, 0);
    estimate.scatter.assign(pixels, 0.0f);
    std::vector<double> spread(pixels, 0.0);
    std::vector<double> xs(kept.size()), cs(kept.size()), magnitudes(kept.size());
    std::vector<uint8_t> inLine(kept.size());
    std::vector<double> roughness(pixels * 3, 0.0);
    std::vector<double> trimmedShare(pixels, 0.0);
    for (size_t p = 0; p < pixels; ++p) {
        LineSums all;
        for (size_t k = 0; k < kept.size(); ++k) {
            xs[k] = lumaOfPrediction(fit, fit.planes[kept[k]], p);
            cs[k] = lumaOfCrop(fit.crops.data() + kept[k] * fit.cropBytes, p);
            all.add(xs[k], cs[k]);
        }
        double a = 1.0, b = 0.0;
        if (!all.solve(a, b)) {
            a = 1.0;
            b = 0.0;
        }
        for (size_t k = 0; k < kept.size(); ++k) magnitudes[k] = std::fabs(cs[k] - (a * xs[k] + b));
        const double cut = std::max(3.0 * 1.4826 * median(magnitudes), 3.0);
        LineSums trimmed;
        for (size_t k = 0; k < kept.size(); ++k) {
            inLine[k] = magnitudes[k] <= cut ? 1 : 0;
            if (inLine[k]) trimmed.add(xs[k], cs[k]);
        }
        double ta = a, tb = b;
        if (trimmed.n >= 0.5 * all.n && trimmed.solve(ta, tb)) {
            a = ta;
            b = tb;
        }
        double lineSquares = 0;
        for (size_t k = 0; k < kept.size(); ++k)
            if (inLine[k]) lineSquares += (cs[k] - (a * xs[k] + b)) * (cs[k] - (a * xs[k] + b));
        estimate.scatter[p] = static_cast<float>(trimmed.n > 0 ? std::sqrt(lineSquares / trimmed.n) : 0.0);
        trimmedShare[p] = all.n > 0 ? 1.0 - trimmed.n / all.n : 0.0;
        const double varX = all.n > 1 ? (all.xx - all.x * all.x / all.n) / all.n : 0.0;
        spread[p] = std::sqrt(std::max(0.0, varX));

        // Each channel's colour with the pixel's one slope: the mean offset
        // over the frames on the line, and how far they scatter about it.
        for (int ch = 0; ch < 3; ++ch) {
            const size_t i = p * 3 + ch;
            double total = 0, squares = 0, count = 0;
            for (size_t k = 0; k < kept.size(); ++k) {
                if (!inLine[k]) continue;
                const double r = fit.crops[kept[k] * fit.cropBytes + i] - a * predicted(fit, fit.planes[kept[k]], p, ch);
                total += r;
                squares += r * r;
                count += 1;
            }
            const double mean = count > 0 ? total / count : 0.0;
            roughness[i] = count > 0 ? std::sqrt(std::max(0.0, squares / count - mean * mean)) : 0.0;
            estimate.slope[i] = static_cast<float>(a);
            estimate.offset[i] = static_cast<float>(mean);
        }
    }
    estimate.pictureSpread = median(spread);

    // Values that follow no line: far rougher than the area's usual, or many
    // frames off the line. Codec damage along a logo's edges reaches about
    // ten levels; a part that changes its look goes much further. The usual
    // is that of the area's smoother pixels, which a logo that changes over
    // most of the area would otherwise set itself.
    std::vector<double> sorted = roughness;
    const size_t smooth = sorted.size() / 5;
    std::nth_element(sorted.begin(), sorted.begin() + static_cast<ptrdiff_t>(smooth), sorted.end());
    const double usualRoughness = sorted.empty() ? 0.0 : sorted[smooth];
    for (size_t p = 0; p < pixels; ++p) {
        for (int ch = 0; ch < 3; ++ch) {
            const double r = roughness[p * 3 + ch];
            if (r > std::max(10.0, 4.0 * usualRoughness) || trimmedShare[p] > 0.3) estimate.unexplained[p] = 1;
            if (r > std::max(20.0, 6.0 * usualRoughness) || trimmedShare[p] > 0.3) estimate.changing[p] = 1;
        }
    }
}

// Without a flat ring the picture behind a pixel is unknown frame by frame,
// but over many frames c = (1 - alpha) x + alpha L spreads (1 - alpha) times
// as far as x does. How far x spreads is read from the pixels around it that
// are not logo: the ring and the area's own background pixels, nearest first,
// found again as the opacities settle.
void fitSpreads(const LogoFit& fit, LogoEstimate& estimate) {
    const size_t pixels = static_cast<size_t>(fit.area.width) * static_cast<size_t>(fit.area.height);
    const size_t ringPixels = fit.ring.columns.size();
    const double n = fit.spreadFrames;
    // Every pixel read, area and ring, on one grid over the read area.
    const PixelRect& grid = fit.ringArea;
    const size_t cells = static_cast<size_t>(grid.width) * static_cast<size_t>(grid.height);
    std::vector<int> source(cells, -1);  // area pixel p, or pixels + ring pixel
    std::vector<double> spread(cells, 0.0), means(cells * 3, 0.0);
    auto cellOf = [&](int column, int row) {
        return static_cast<size_t>(row - grid.y) * static_cast<size_t>(grid.width) + static_cast<size_t>(column - grid.x);
    };
    auto fill = [&](size_t cell, size_t index, const double* sums) {
        source[cell] = static_cast<int>(index);
        const double mean = fit.lumaSum[index] / n;
        spread[cell] = std::max(0.0, fit.lumaSumSquares[index] / n - mean * mean);
        for (int ch = 0; ch < 3; ++ch) means[cell * 3 + ch] = sums[ch] / n;
    };
    for (int row = 0; row < fit.area.height; ++row)
        for (int column = 0; column < fit.area.width; ++column) {
            const size_t p = static_cast<size_t>(row) * static_cast<size_t>(fit.area.width) + static_cast<size_t>(column);
            fill(cellOf(fit.area.x + column, fit.area.y + row), p, &fit.sum[p * 3]);
        }
    for (size_t q = 0; q < ringPixels; ++q) fill(cellOf(fit.ring.columns[q], fit.ring.rows[q]), pixels + q, &fit.ringSum[q * 3]);

    // Background cells: the ring, and area pixels whose spread is that of
    // their surroundings. Their variance and mean colour, summed over
    // squares of growing size, stand for the picture behind each pixel.
    std::vector<uint8_t> background(cells, 0);
    for (size_t q = 0; q < ringPixels; ++q) background[cellOf(fit.ring.columns[q], fit.ring.rows[q])] = 1;
    std::vector<double> slope(cells, 1.0);
    std::vector<double> localMean(cells * 3, 0.0);
    constexpr int kRadii[] = {4, 8, 16, 32, 64, 4096};
    constexpr double kEnough = 24;  // background cells a neighbourhood needs
    for (int round = 0; round < 4; ++round) {
        // Integral images of the background's count, spread and means.
        const size_t stride = static_cast<size_t>(grid.width) + 1;
        std::vector<double> integral((static_cast<size_t>(grid.height) + 1) * stride * 5, 0.0);
        for (int row = 0; row < grid.height; ++row)
            for (int column = 0; column < grid.width; ++column) {
                const size_t cell = static_cast<size_t>(row) * grid.width + column;
                const double values[5] = {background[cell] ? 1.0 : 0.0, background[cell] ? spread[cell] : 0.0,
                                          background[cell] ? means[cell * 3] : 0.0,
                                          background[cell] ? means[cell * 3 + 1] : 0.0,
                                          background[cell] ? means[cell * 3 + 2] : 0.0};
                for (int k = 0; k < 5; ++k) {
                    const size_t at = ((static_cast<size_t>(row) + 1) * stride + column + 1) * 5 + k;
                    integral[at] = values[k] + integral[at - 5] + integral[at - stride * 5] - integral[at - stride * 5 - 5];
                }
            }
        auto boxSum = [&](int left, int top, int right, int bottom, int k) {
            left = std::max(left, 0);
            top = std::max(top, 0);
            right = std::min(right, grid.width - 1);
            bottom = std::min(bottom, grid.height - 1);
            auto at = [&](int r, int c) { return integral[(static_cast<size_t>(r) * stride + c) * 5 + k]; };
            return at(bottom + 1, right + 1) - at(top, right + 1) - at(bottom + 1, left) + at(top, left);
        };
        for (int row = 0; row < grid.height; ++row)
            for (int column = 0; column < grid.width; ++column) {
                const size_t cell = static_cast<size_t>(row) * grid.width + column;
                if (source[cell] < 0 || static_cast<size_t>(source[cell]) >= pixels) continue;
                for (int radius : kRadii) {
                    const double count = boxSum(column - radius, row - radius, column + radius, row + radius, 0);
                    if (count < kEnough && radius < 4096) continue;
                    const double behind = count > 0 ? boxSum(column - radius, row - radius, column + radius, row + radius, 1) / count : 0.0;
                    slope[cell] = behind > 1e-6 ? std::min(1.0, std::sqrt(spread[cell] / behind)) : 1.0;
                    for (int ch = 0; ch < 3; ++ch)
                        localMean[cell * 3 + ch] =
                            count > 0 ? boxSum(column - radius, row - radius, column + radius, row + radius, 2 + ch) / count : 0.0;
                    break;
                }
            }
        for (size_t cell = 0; cell < cells; ++cell)
            if (source[cell] >= 0 && static_cast<size_t>(source[cell]) < pixels) background[cell] = slope[cell] > 0.95 ? 1 : 0;
    }
    // The mean picture behind the logo continues that around it most
    // smoothly: a membrane over the background's means (over-relaxed
    // Gauss-Seidel, started from the neighbourhood averages).
    for (size_t cell = 0; cell < cells; ++cell)
        if (background[cell])
            for (int ch = 0; ch < 3; ++ch) localMean[cell * 3 + ch] = means[cell * 3 + ch];
    for (int sweep = 0; sweep < 2000; ++sweep) {
        double largest = 0;
        for (int row = 0; row < grid.height; ++row)
            for (int column = 0; column < grid.width; ++column) {
                const size_t cell = static_cast<size_t>(row) * grid.width + column;
                if (background[cell]) continue;
                for (int ch = 0; ch < 3; ++ch) {
                    double total = 0;
                    int count = 0;
                    if (column > 0) total += localMean[(cell - 1) * 3 + ch], ++count;
                    if (column + 1 < grid.width) total += localMean[(cell + 1) * 3 + ch], ++count;
                    if (row > 0) total += localMean[(cell - grid.width) * 3 + ch], ++count;
                    if (row + 1 < grid.height) total += localMean[(cell + grid.width) * 3 + ch], ++count;
                    const double next = localMean[cell * 3 + ch] + 1.9 * (total / count - localMean[cell * 3 + ch]);
                    largest = std::max(largest, std::fabs(next - localMean[cell * 3 + ch]));
                    localMean[cell * 3 + ch] = next;
                }
            }
        if (largest < 0.01) break;
    }

    estimate.slope.assign(pixels * 3, 1.0f);
    estimate.offset.assign(pixels * 3, 0.0f);
    estimate.unexplained.assign(pixels, 0);
    estimate.changing.assign(pixels, 0);
    std::vector<double> ringSpread;
    for (size_t cell = 0; cell < cells; ++cell) {
        if (source[cell] < 0) continue;
        const size_t index = static_cast<size_t>(source[cell]);
        if (index >= pixels) {
            ringSpread.push_back(std::sqrt(spread[cell]));
            continue;
        }
        for (int ch = 0; ch < 3; ++ch) {
            estimate.slope[index * 3 + ch] = static_cast<float>(slope[cell]);
            estimate.offset[index * 3 + ch] =
                static_cast<float>(means[cell * 3 + ch] - slope[cell] * localMean[cell * 3 + ch]);
        }
    }
    estimate.pictureSpread = median(ringSpread);
    estimate.framesUsed = fit.spreadFrames;
}

// A still picture: the logo is what stands out from the plane of its ring.
void markStillLogo(const LogoFit& fit, LogoEstimate& estimate) {
    const size_t pixels = static_cast<size_t>(fit.area.width) * static_cast<size_t>(fit.area.height);
    constexpr double kStandsOut = 10.0;
    std::vector<double> difference(pixels * 3, 0.0);
    double frames = 0;
    if (!fit.planes.empty()) {
        frames = static_cast<double>(fit.planes.size());
        for (size_t f = 0; f < fit.planes.size(); ++f) {
            const uint8_t* crop = fit.crops.data() + f * fit.cropBytes;
            for (size_t p = 0; p < pixels; ++p)
                for (int ch = 0; ch < 3; ++ch)
                    difference[p * 3 + ch] += crop[p * 3 + ch] - predicted(fit, fit.planes[f], p, ch);
        }
    } else if (fit.spreadFrames > 0) {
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
            if (std::fabs(difference[p * 3 + ch] / frames) >= kStandsOut) estimate.stillLogo[p] = 1;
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
    fit.cropBytes = pixels * 3;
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
    if (fit.area.width <= 0 || fit.area.height <= 0 || !viewCovers(frame, fit.readArea)) return;
    const bool there = presenceScore(fit, frame) >= fit.settings.presentScore;
    fit.showing.emplace_back(frame.number, there);
    if (!there) return;
    addToSpread(fit, frame);
    const RingPlane plane = fitRingPlane(fit.ring, frame);
    if (plane.roughness <= fit.settings.ringRoughness) keepFlatFrame(fit, frame, plane);
}

LogoEstimate finishLogoFit(LogoFit& fit) {
    LogoEstimate estimate;
    estimate.area = fit.area;
    estimate.framesSeen = static_cast<int>(fit.showing.size());
    estimate.framesShowing = fit.spreadFrames;
    chooseWindow(fit, estimate);
    const bool lineFit = static_cast<int>(fit.planes.size()) >= fit.settings.minimumLineFrames;
    if (!lineFit && fit.spreadFrames < fit.settings.minimumSpreadFrames) {
        estimate.failure = FitFailure::TooFewFrames;
        estimate.reason = "the logo showed in too few frames to measure it: " + std::to_string(fit.spreadFrames) +
                          " of " + std::to_string(estimate.framesSeen) + ", " +
                          std::to_string(fit.planes.size()) + " of them around a flat picture";
        return estimate;
    }
    if (lineFit) {
        fitLines(fit, estimate);
    } else {
        estimate.method = FitMethod::Spread;
        fitSpreads(fit, estimate);
        estimate.notes.push_back("few frames show a flat picture around the logo (" + std::to_string(fit.planes.size()) +
                                 "): opacity estimated from the spread of the values, which is less exact");
    }
    if (estimate.pictureSpread < fit.settings.stillSpread) {
        estimate.method = FitMethod::Still;
        estimate.notes.clear();
        markStillLogo(fit, estimate);
        std::fill(estimate.unexplained.begin(), estimate.unexplained.end(), uint8_t{0});
        char spread[32];
        std::snprintf(spread, sizeof spread, "%.1f", estimate.pictureSpread);
        estimate.notes.push_back(std::string("the picture behind the logo hardly changes (it varies by ") + spread +
                                 " levels): no opacity estimated, the set only rebuilds the logo's area (strength 0)");
        return estimate;
    }

    // The flat-ring frames are a choice of frames: a logo whose other look
    // crosses the ring never shows in them. All frames that show the logo
    // spread alike only if it is the same in all of them.
    if (estimate.method == FitMethod::Line && fit.spreadFrames >= fit.settings.minimumSpreadFrames) {
        LogoEstimate spread;
        fitSpreads(fit, spread);
        size_t logo = 0, differ = 0;
        for (size_t p = 0; p < estimate.unexplained.size(); ++p) {
            const double line = 1.0 - estimate.slope[p * 3];
            const double all = 1.0 - spread.slope[p * 3];
            if (std::max(line, all) < 0.1) continue;
            ++logo;
            differ += std::fabs(line - all) > 0.25 ? 1 : 0;
        }
        if (differ >= 20 && differ * 10 > logo * 3) {
            estimate.failure = FitFailure::LogoChanges;
            estimate.reason = "the logo changes over the clip (animated?): " + std::to_string(differ) + " of its " +
                              std::to_string(logo) + " pixels look otherwise in frames around a busy picture";
            return estimate;
        }
    }

    // A logo that is animated in place leaves many of its pixels off any line.
    size_t logo = 0, off = 0;
    for (size_t p = 0; p < estimate.unexplained.size(); ++p) {
        const double opacity =
            1.0 - (estimate.slope[p * 3] + estimate.slope[p * 3 + 1] + estimate.slope[p * 3 + 2]) / 3.0;
        if (opacity >= kLogoOpacity || estimate.unexplained[p]) ++logo;
        if (estimate.changing[p]) ++off;
    }
    if (off >= 20 && off * 10 > logo * 3) {
        estimate.failure = FitFailure::LogoChanges;
        estimate.reason = "the logo changes over the clip (animated?): " + std::to_string(off) + " of its " +
                          std::to_string(logo) + " pixels follow no fixed opacity";
    }
    return estimate;
}

}  // namespace vanisk::extract
