#include "extract/logo_fit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "extract/half_resolution.h"
#include "extract/local_line_fit.h"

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
    constexpr size_t kAbsentRun = 3;
    if (first >= kAbsentRun) estimate.windowStart = frames[first - 1].first + 1;
    if (frames.size() - 1 - last >= kAbsentRun) estimate.windowEnd = frames[last + 1].first - 1;
}

double predicted(const LogoFit& fit, const RingPlane& plane, size_t pixel, int ch) {
    const double x = plane.offset[ch] + plane.du[ch] * fit.pixelU[pixel] + plane.dv[ch] * fit.pixelV[pixel];
    return std::clamp(x, 0.0, 255.0);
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
    constexpr double kStandsOut = 10.0;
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
    if (estimate.slope.empty()) {
        estimate.slope.assign(pixels * 3, 1.0f);
        estimate.offset.assign(pixels * 3, 0.0f);
        estimate.unexplained.assign(pixels, 0);
        estimate.changing.assign(pixels, 0);
        estimate.scatter.assign(pixels, 0.0f);
    }
    if (spreadFit) {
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
    } else {
        estimate.pictureSpread = ringPictureSpread(fit);
    }
    if (estimate.pictureSpread < fit.settings.stillSpread) {
        estimate.method = FitMethod::Still;
        estimate.notes.clear();
        markStillLogo(fit, estimate);
        std::fill(estimate.unexplained.begin(), estimate.unexplained.end(), uint8_t{0});
        char spreadText[32];
        std::snprintf(spreadText, sizeof spreadText, "%.1f", estimate.pictureSpread);
        estimate.notes.push_back(std::string("the picture behind the logo hardly changes (it varies by ") + spreadText +
                                 " levels): no opacity estimated, the set only rebuilds the logo's area (strength 0)");
        return estimate;
    }

    // The frames flat around a pixel are a choice of frames: a logo whose
    // other look crosses the ring never shows in them. All frames that show
    // the logo spread alike only if it is the same in all of them.
    if (spreadFit && lined > 0) {
        size_t logo = 0, differ = 0;
        for (size_t p = 0; p < pixels; ++p) {
            if (!fromLine[p]) continue;
            const double line = 1.0 - estimate.slope[p * 3];
            const double all = 1.0 - spread.slope[p * 3];
            if (std::max(line, all) < 0.1) continue;
            ++logo;
            differ += std::fabs(line - all) > 0.25 ? 1 : 0;
        }
        if (differ >= 20 && differ * 10 > logo * 3) {
            estimate.failure = FitFailure::LogoChanges;
            estimate.changeDetail = std::to_string(differ) + " of its " + std::to_string(logo) +
                                    " pixels look otherwise in frames around a busy picture";
            estimate.reason = "the logo changes over the clip (animated?): " + estimate.changeDetail;
            return estimate;
        }
    }

    // A logo that is animated in place leaves many of its pixels off any line.
    size_t logo = 0, off = 0;
    for (size_t p = 0; p < estimate.unexplained.size(); ++p) {
        const double opacity =
            1.0 - (estimate.slope[p * 3] + estimate.slope[p * 3 + 1] + estimate.slope[p * 3 + 2]) / 3.0;
        if (opacity >= kLogoOpacity || estimate.unexplained[p] || estimate.changing[p]) ++logo;
        if (estimate.changing[p]) ++off;
    }
    if (off >= 20 && off * 10 > logo * 3) {
        estimate.failure = FitFailure::LogoChanges;
        estimate.changeDetail =
            std::to_string(off) + " of its " + std::to_string(logo) + " pixels follow no fixed opacity";
        estimate.reason = "the logo changes over the clip (animated?): " + estimate.changeDetail;
    }
    return estimate;
}

}  // namespace vanisk::extract
