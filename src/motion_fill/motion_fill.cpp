#include "motion_fill/motion_fill.h"

#include <algorithm>
#include <cmath>

namespace vanisk::motion_fill {

namespace {

// Samples that differ from the median by more than this many luma levels
// are another picture (a subject passing in one of the frames), not noise.
constexpr int kAgreement = 12;
// A fitted map whose residual is not below this part of the unmoved one's
// measured no motion the picture shows.
constexpr double kUnmovedRatio = 1.1;
// A pixel seen in one frame only has nothing to cancel its codec noise or
// to catch a wrong match.
constexpr int kSingleSourceWeight = 192;
// Beyond kSteadyDistance, one frame in this many is a source.
constexpr int kFarStep = 3;
// The most a map to a source may zoom (either way) and turn (radians): a
// zoom of 0.4 % a frame reaches 1.47 at the longest reach, a hand-held
// camera turns by a few degrees. Over a band with little texture (sky, a
// wall, one striped edge) the fit leaves scale and rotation loose while
// the surroundings agree under any of them; a map turned beyond this went
// astray and lays a far piece of the picture over the logo.
constexpr double kLargestZoom = 2.0, kLargestTurn = 0.1;

int lumaOf(const uint8_t* bgr) { return (29 * bgr[0] + 150 * bgr[1] + 77 * bgr[2] + 128) >> 8; }

void sampleColour(const BandFrame& frame, int width, int height, double x, double y, uint8_t* out) {
    const int x0 = static_cast<int>(x), y0 = static_cast<int>(y);
    const int x1 = std::min(width - 1, x0 + 1), y1 = std::min(height - 1, y0 + 1);
    const double fx = x - x0, fy = y - y0;
    const auto at = [&](int column, int row) {
        return frame.colours.data() + 4 * (static_cast<std::size_t>(row) * width + column);
    };
    const uint8_t *p00 = at(x0, y0), *p10 = at(x1, y0), *p01 = at(x0, y1), *p11 = at(x1, y1);
    for (int c = 0; c < 3; ++c) {
        const double top = p00[c] + fx * (p10[c] - p00[c]);
        const double bottom = p01[c] + fx * (p11[c] - p01[c]);
        out[c] = static_cast<uint8_t>(std::lround(top + fy * (bottom - top)));
    }
}

// The largest move, in either direction, of the rectangle's corners: an
// affine map moves no point of the rectangle farther.
double largestCornerMove(const AffineMap& map, const PixelRect& logo) {
    double largest = 0;
    for (int corner = 0; corner < 4; ++corner) {
        const double x = logo.x + ((corner & 1) ? logo.width - 1 : 0);
        const double y = logo.y + ((corner & 2) ? logo.height - 1 : 0);
        largest = std::max({largest, std::fabs(map.mapX(x, y) - x), std::fabs(map.mapY(x, y) - y)});
    }
    return largest;
}

}  // namespace

std::string motionFillSettingsError(const MotionFillSettings& s) {
    if (s.reach < 1 || s.reach > kMaxMotionReach)
        return "the reach must be 1 to " + std::to_string(kMaxMotionReach) + " frames";
    if (s.margin < 8 || s.margin > 512) return "the margin must be 8 to 512 pixels";
    if (s.maskGrowth < 1 || s.maskGrowth > 16) return "the mask growth must be 1 to 16 pixels";
    if (s.sources < 1 || s.sources > 8) return "the sources must be 1 to 8 frames";
    if (!(s.acceptedResidual > 0 && s.acceptedResidual <= 64)) return "the accepted residual must be above 0 and at most 64";
    if (!(s.residualGrowth >= 0 && s.residualGrowth <= 1)) return "the residual growth must be 0 to 1 level a frame";
    if (s.feather < 0 || s.feather > 16) return "the feather must be 0 to 16 pixels";
    if (s.rampFrames < 1 || s.rampFrames > 30) return "the ramp must be 1 to 30 frames";
    return {};
}

PixelRect bandAround(const PixelRect& logo, int frameWidth, int frameHeight, int margin) {
    const int left = std::max(0, logo.x - margin), top = std::max(0, logo.y - margin);
    const int right = std::min(frameWidth, logo.x + logo.width + margin);
    const int bottom = std::min(frameHeight, logo.y + logo.height + margin);
    return PixelRect{left, top, right - left, bottom - top};
}

MotionFill::MotionFill(const MotionFillSettings& settings, int frameWidth, int frameHeight, const PixelRect& logo,
                       const uint8_t* mask, std::ptrdiff_t maskStride, const std::vector<PixelRect>& otherLogos,
                       const uint8_t* covered)
    : settings_(settings), band_(bandAround(logo, frameWidth, frameHeight, settings.margin)) {
    const PixelRect logoInBand{logo.x - band_.x, logo.y - band_.y, logo.width, logo.height};
    std::vector<PixelRect> othersInBand;
    for (const PixelRect& other : otherLogos)
        othersInBand.push_back(PixelRect{other.x - band_.x, other.y - band_.y, other.width, other.height});
    masks_ = makeBandMasks(band_.width, band_.height, logoInBand, mask, maskStride, settings_.maskGrowth, othersInBand,
                           covered);
    ring_.resize(static_cast<std::size_t>(2 * settings_.reach + 1));
    for (BandFrame& frame : ring_) sizeBandFrame(frame, band_.width, band_.height);
    for (int i = 0; i < static_cast<int>(masks_.fill.size()); ++i)
        if (masks_.fill[i]) {
            fillPixels_.push_back(i);
            fillPoints_.push_back(BandPoint{logoInBand.x + i % logo.width, logoInBand.y + i / logo.width});
        }
    samples_.assign(fillPixels_.size() * settings_.sources * 3, 0);
    sampleCounts_.assign(fillPixels_.size(), 0);
    previousWeights_.assign(masks_.fill.size(), 0);
    aligned_ = alignedSamplesOf(masks_);
    matches_.resize(static_cast<std::size_t>(blockCapacity(masks_)));
    fitScratch_.resize(2 * matches_.size());
    weightSums_.assign(static_cast<std::size_t>(logo.width + 1) * (logo.height + 1), 0);
    fill_.area = logo;
    fill_.colours.assign(masks_.fill.size() * 4, 0);
    fill_.weights.assign(masks_.fill.size(), 0);
}

int64_t MotionFill::oldestFrame() const {
    return std::max(first_, newest_ - static_cast<int64_t>(ring_.size()) + 1);
}

void MotionFill::addFrame(const FrameView& frame) { storeFrame(frame, framesOf_); }

void MotionFill::addFrameLinkedAs(const FrameView& frame, const MotionFill& measured) { storeFrame(frame, &measured); }

void MotionFill::shareFramesOf(const MotionFill& measured) {
    framesOf_ = &measured;
    // Swapped out, not cleared: a cleared vector keeps its memory.
    for (BandFrame& frame : ring_) {
        std::vector<uint8_t>().swap(frame.colours);
        for (LumaPlane& plane : frame.luma) std::vector<uint8_t>().swap(plane.values);
    }
}

void MotionFill::storeFrame(const FrameView& frame, const MotionFill* measured) {
    const int64_t number = frame.number;
    const bool continues = !shotBroken_ && newest_ >= 0 && number == newest_ + 1;
    BandFrame& current = slot(number);
    if (framesOf_ == nullptr) {
        loadBand(frame, band_, current);
    } else {
        current.number = number;
    }
    current.toPrevious = AffineMap{};
    if (measured == nullptr) {
        current.linkedToPrevious = continues && linkToPrevious(current, slot(number - 1), current.toPrevious);
    } else {
        const BandFrame& link = measured->slot(number);
        current.linkedToPrevious = continues && measured->newest_ == number && link.number == number && link.linkedToPrevious;
        if (current.linkedToPrevious) current.toPrevious = link.toPrevious;
    }
    if (!continues) first_ = number;
    newest_ = number;
    shotBroken_ = false;
}

bool MotionFill::linkToPrevious(const BandFrame& current, const BandFrame& previous, AffineMap& map) {
    // The search starts where the previous frame's motion would put the
    // band's middle: a steady pan needs no wide search.
    double moveX = 0, moveY = 0;
    if (previous.linkedToPrevious) {
        const double cx = 0.5 * band_.width, cy = 0.5 * band_.height;
        moveX = previous.toPrevious.mapX(cx, cy) - cx;
        moveY = previous.toPrevious.mapY(cx, cy) - cy;
    }
    const ShiftSearch coarse = searchShift(current.luma[2], previous.luma[2], masks_, 2,
                                           static_cast<int>(std::lround(moveX / 4)),
                                           static_cast<int>(std::lround(moveY / 4)), 6);
    if (!coarse.found) return false;
    const ShiftSearch middle =
        searchShift(current.luma[1], previous.luma[1], masks_, 1, 2 * coarse.dx, 2 * coarse.dy, 2);
    if (!middle.found) return false;
    map = translationMap(2 * middle.dx, 2 * middle.dy);
    gatherAlignedSamples(current.luma[0], aligned_);
    return refineAndAccept(current, aligned_, previous, map, true, acceptedAt(1));
}

double MotionFill::acceptedAt(int distance) const {
    return settings_.acceptedResidual + settings_.residualGrowth * std::max(0, distance - kSteadyDistance);
}

bool MotionFill::showsAnyNeeded(const AffineMap& map) const {
    for (std::size_t i = 0; i < fillPixels_.size(); ++i) {
        if (sampleCounts_[i] >= settings_.sources) continue;
        const int x = fillPoints_[i].x, y = fillPoints_[i].y;
        if (openFootprint(masks_, map.mapX(x, y), map.mapY(x, y))) return true;
    }
    return false;
}

bool MotionFill::refineAndAccept(const BandFrame& from, const AlignedSamples& fromSamples, const BandFrame& to,
                                 AffineMap& map, bool matchBlocksFirst, double accepted, double* residualOut) {
    // A wider search around the prediction, then a narrow one around the
    // fitted map, which brings the blocks far from the middle of a zoom in.
    // A map chained from measured links is close enough for the direct
    // refinement alone.
    for (int radius : {2, 1}) {
        if (!matchBlocksFirst) break;
        const int count = matchBlocks(from.luma[0], to.luma[0], masks_, map, radius, matches_);
        const MotionFit fit =
            fitMotion(std::span<const PointMatch>(matches_.data(), static_cast<std::size_t>(count)), settings_.kind,
                      fitScratch_);
        if (!fit.valid) break;
        map = fit.map;
    }
    // A chained map is already close: a few steps correct its drift.
    map = refineDirect(fromSamples, to.luma[0], masks_, map, settings_.kind, matchBlocksFirst ? 6 : 4);
    const AlignmentResidual residual = alignmentResidual(fromSamples, to.luma[0], masks_, map);
    if (residualOut != nullptr) *residualOut = residual.meanDifference;
    return residual.samples >= std::max(16, residual.candidates / 5) &&
           residual.meanDifference <= accepted;
}

int MotionFill::sampleFrom(const BandFrame& source, const AffineMap& map) {
    int completed = 0;
    const std::size_t sources = static_cast<std::size_t>(settings_.sources);
    for (std::size_t i = 0; i < fillPixels_.size(); ++i) {
        uint8_t& count = sampleCounts_[i];
        if (count >= sources) continue;
        const int x = fillPoints_[i].x, y = fillPoints_[i].y;
        const double sx = map.mapX(x, y), sy = map.mapY(x, y);
        if (!openFootprint(masks_, sx, sy)) continue;
        sampleColour(source, band_.width, band_.height, sx, sy, samples_.data() + 3 * (i * sources + count));
        if (++count == sources) ++completed;
    }
    return completed;
}

const BorrowedFill& MotionFill::borrow(int64_t frame) {
    fill_.frame = frame;
    std::fill(sampleCounts_.begin(), sampleCounts_.end(), uint8_t{0});
    const bool continuesLast = frame == lastBorrowed_ + 1 && held(frame) && slot(frame).linkedToPrevious;
    lastBorrowed_ = frame;
    if (held(frame)) {
        const BandFrame& target = pictures(frame);
        gatherAlignedSamples(target.luma[0], aligned_);
        int remaining = static_cast<int>(fillPixels_.size());
        // The chained maps from this frame to the ones before and after it,
        // each refined against the frame before it is used and carried on
        // from there, so that errors do not pile up along the chain.
        AffineMap past, future;
        bool pastOpen = true, futureOpen = true;
        const auto tryFrame = [&](int64_t source, int distance, AffineMap& map) {
            // Far frames differ little from their neighbours in what they
            // show: every kFarStep-th is aligned, which keeps a long reach's
            // cost near the default's.
            if (distance > kSteadyDistance && (distance - kSteadyDistance) % kFarStep != 0) return;
            // Most frames of a slow move show nothing new yet: their
            // alignment is not worth measuring.
            if (largestCornerMove(map, masks_.logo) < settings_.maskGrowth - 1 || !showsAnyNeeded(map)) return;
            AffineMap refined = map;
            double residual = 0;
            if (!refineAndAccept(target, aligned_, pictures(source), refined, false, acceptedAt(distance), &residual) ||
                !withinMotion(refined, kLargestZoom, kLargestTurn))
                return;
            map = refined;
            // A still camera whose chained maps drifted by the fit's noise:
            // the surroundings agree as well unmoved, the source shows the
            // same place of the scene, and what it would lend at the mask's
            // edge is that frame's codec noise, which only flickers.
            if (unmovedResidual(aligned_, pictures(source).luma[0]).meanDifference <= residual * kUnmovedRatio) return;
            remaining -= sampleFrom(pictures(source), map);
        };
        for (int distance = 1; distance <= settings_.reach && remaining > 0; ++distance) {
            const int64_t before = frame - distance, after = frame + distance;
            pastOpen = pastOpen && held(before) && slot(before + 1).linkedToPrevious;
            if (pastOpen) {
                past = compose(slot(before + 1).toPrevious, past);
                tryFrame(before, distance, past);
            }
            futureOpen = futureOpen && held(after) && slot(after).linkedToPrevious;
            if (futureOpen && remaining > 0) {
                future = compose(invert(slot(after).toPrevious), future);
                tryFrame(after, distance, future);
            }
        }
    }
    combineSamples(continuesLast);
    featherWeights();
    return fill_;
}

void MotionFill::combineSamples(bool continuesLast) {
    const std::size_t sources = static_cast<std::size_t>(settings_.sources);
    const int rise = (255 + settings_.rampFrames - 1) / settings_.rampFrames;
    std::fill(fill_.weights.begin(), fill_.weights.end(), uint8_t{0});
    int lumas[8];
    int sorted[8];
    for (std::size_t i = 0; i < fillPixels_.size(); ++i) {
        const int pixel = fillPixels_[i];
        const int count = sampleCounts_[i];
        const uint8_t* samples = samples_.data() + 3 * i * sources;
        int confidence = 0;
        if (count > 0) {
            // An insertion sort: a handful of values.
            for (int k = 0; k < count; ++k) {
                lumas[k] = lumaOf(samples + 3 * k);
                int j = k;
                for (; j > 0 && sorted[j - 1] > lumas[k]; --j) sorted[j] = sorted[j - 1];
                sorted[j] = lumas[k];
            }
            // With two samples the median is the nearer frame's.
            const int median = count == 2 ? lumas[0] : sorted[count / 2];
            int kept = 0, sums[3] = {0, 0, 0};
            for (int k = 0; k < count; ++k) {
                if (std::abs(lumas[k] - median) > kAgreement) continue;
                ++kept;
                for (int c = 0; c < 3; ++c) sums[c] += samples[3 * k + c];
            }
            uint8_t* colour = fill_.colours.data() + 4 * static_cast<std::size_t>(pixel);
            for (int c = 0; c < 3; ++c) colour[c] = static_cast<uint8_t>((sums[c] + kept / 2) / kept);
            colour[3] = 0;
            confidence = kept >= 2 ? 255 : kSingleSourceWeight;
        }
        // A pixel's weight rises over a few frames and falls at once (there
        // is nothing left to blend once the sources are gone), so that a
        // pixel the borrowing just reached does not jump.
        const int previous = continuesLast ? previousWeights_[pixel] : 0;
        const int weight = std::min(confidence, previous + rise);
        previousWeights_[pixel] = static_cast<uint8_t>(weight);
        fill_.weights[pixel] = static_cast<uint8_t>(weight);
    }
}

void MotionFill::featherWeights() {
    // Each weight is at most the mean weight of the square around it, where
    // pixels off the mask count as fully the picture's own: the borrowed
    // area fades into the filter's rebuilt pixels instead of meeting them at
    // a seam, and meets the picture around the logo unchanged.
    const int w = fill_.area.width, h = fill_.area.height, r = settings_.feather;
    fill_.borrowedPixels = 0;
    if (r > 0) {
        const std::size_t stride = static_cast<std::size_t>(w) + 1;
        for (int y = 0; y < h; ++y) {
            int32_t row = 0;
            for (int x = 0; x < w; ++x) {
                const std::size_t i = static_cast<std::size_t>(y) * w + x;
                row += masks_.fill[i] ? fill_.weights[i] : 255;
                weightSums_[(y + 1) * stride + x + 1] = weightSums_[y * stride + x + 1] + row;
            }
        }
        for (int pixel : fillPixels_) {
            uint8_t& weight = fill_.weights[pixel];
            if (weight == 0) continue;
            const int x = pixel % w, y = pixel / w;
            const int x0 = std::max(0, x - r), x1 = std::min(w, x + r + 1);
            const int y0 = std::max(0, y - r), y1 = std::min(h, y + r + 1);
            const auto sum = [&](int column, int row) { return weightSums_[row * stride + column]; };
            const int32_t total = sum(x1, y1) - sum(x0, y1) - sum(x1, y0) + sum(x0, y0);
            const int32_t mean = total / ((x1 - x0) * (y1 - y0));
            weight = static_cast<uint8_t>(std::min<int32_t>(weight, mean));
        }
    }
    for (int pixel : fillPixels_) fill_.borrowedPixels += fill_.weights[pixel] > 0;
}

}  // namespace vanisk::motion_fill
