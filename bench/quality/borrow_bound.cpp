/*
 * Loads the band around the logo from every clean frame, then aligns each frame with its
 * neighbours on both sides, nearest first. Each map carries a masked pixel to its place in the
 * neighbour, where it must lie off the mask and show a similar luma. Pixels that pass in some
 * neighbour are made clean in `ideal` and, when a broadcast is given, become the median of its
 * samples in `alignedOnly`. The scratch buffers are shared by all pairs, and the target frame's
 * samples must be gathered into them before any pair of that frame is aligned.
 */
#include "borrow_bound.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "motion_fill/band_alignment.h"
#include "motion_fill/motion_fill.h"
#include "raw_frames.h"

namespace vanisk::quality {

namespace {

namespace mf = vanisk::motion_fill;

// As the borrower: a fitted map not this much better than none measured no
// motion.
constexpr double kUnmovedRatio = 1.1;

// The residual stays infinite until an alignment has been measured on enough samples, so an
// unmeasured map loses every comparison and fails any finite limit.
struct Aligned {
    mf::AffineMap map;
    double residual = std::numeric_limits<double>::infinity();
};

// Sized once by borrowBound and reused for every pair. `samples` belongs to one target frame at a
// time: the refinement and the residual read it in place of `from`, so it has to match the `from`
// that is passed along.
struct Scratch {
    std::vector<mf::PointMatch> matches;
    std::vector<double> fit;
    mf::AlignedSamples samples;  // of the frame aligned from
};

// Block matches, a similarity fit and the direct refinement from `start`,
// over the whole band: the clean pictures hide nothing.
Aligned refineFrom(const mf::BandFrame& from, const mf::BandFrame& to, const mf::BandMasks& open, mf::AffineMap map,
                   Scratch& scratch) {
    // Each round searches around the map the round before fitted, so the second can do with a
    // smaller radius. A fit that fails ends the rounds and leaves the last good map, or the start,
    // for the direct refinement.
    for (int radius : {2, 1}) {
        const int count = mf::matchBlocks(from.luma[0], to.luma[0], open, map, radius, scratch.matches);
        const mf::MotionFit fit = mf::fitMotion(
            std::span<const mf::PointMatch>(scratch.matches.data(), static_cast<std::size_t>(count)),
            mf::MotionKind::similarity, scratch.fit);
        if (!fit.valid) break;
        map = fit.map;
    }
    map = mf::refineDirect(scratch.samples, to.luma[0], open, map, mf::MotionKind::similarity, 8);
    const mf::AlignmentResidual residual = mf::alignmentResidual(scratch.samples, to.luma[0], open, map);
    Aligned aligned;
    aligned.map = map;
    // A map that pushes most of the band out of the other frame could match well on the few
    // samples left, so with less than a fifth of the candidates the residual stays infinite.
    if (residual.samples >= residual.candidates / 5) aligned.residual = residual.meanDifference;
    return aligned;
}

// The better of two starts: the predicted map as it is, and a shift search
// of up to 32 pixels around it, so that a shake that turns back is found.
Aligned alignPair(const mf::BandFrame& from, const mf::BandFrame& to, const mf::BandMasks& open,
                  const mf::AffineMap& predicted, Scratch& scratch) {
    Aligned best = refineFrom(from, to, open, predicted, scratch);
    const double cx = 0.5 * open.width, cy = 0.5 * open.height;
    // The predicted move of the band's centre, in pixels of the coarsest level, which are 4 frame
    // pixels wide. A move of 13 pixels gives 3.25, so the search is centred on 3 and reaches 8
    // steps, or 32 frame pixels, to either side.
    const int px = static_cast<int>(std::lround((predicted.mapX(cx, cy) - cx) / 4));
    const int py = static_cast<int>(std::lround((predicted.mapY(cx, cy) - cy) / 4));
    const mf::ShiftSearch coarse = mf::searchShift(from.luma[2], to.luma[2], open, 2, px, py, 8);
    if (!coarse.found) return best;
    // Every finer level doubles the shift: a coarse 5 starts this search at 10, and if it settles
    // on 11 the full-size start is 22 pixels.
    const mf::ShiftSearch middle = mf::searchShift(from.luma[1], to.luma[1], open, 1, 2 * coarse.dx, 2 * coarse.dy, 2);
    if (!middle.found) return best;
    const Aligned searched = refineFrom(from, to, open, mf::translationMap(2 * middle.dx, 2 * middle.dy), scratch);
    // A tie, two infinite residuals included, keeps the result from the predicted start.
    return searched.residual < best.residual ? searched : best;
}

}  // namespace

BorrowBound borrowBound(std::FILE* stream, const std::string& streamName, const BurntLogo& logo,
                        const std::vector<uint8_t>& filtered, const std::vector<uint8_t>& broadcast,
                        const BorrowBoundSettings& settings) {
    if (settings.reach < 1 || settings.margin < 8) throw std::runtime_error("borrow-bound: the reach and margin are too small");
    const Rectangle& r = logo.rectangle;
    const mf::PixelRect rectangle{r.x, r.y, r.width, r.height};
    const mf::PixelRect band = mf::bandAround(rectangle, logo.frameWidth, logo.frameHeight, settings.margin);
    const mf::PixelRect logoInBand{r.x - band.x, r.y - band.y, r.width, r.height};
    // The logo's mask is a vector of bool, which has no bytes to point at, so it is copied into
    // bytes of 0 and 1.
    std::vector<uint8_t> mask(static_cast<std::size_t>(r.width) * r.height, 0);
    for (std::size_t i = 0; i < mask.size(); ++i) mask[i] = logo.mask[i] ? 1 : 0;
    const std::vector<uint8_t> none(mask.size(), 0);
    // Aligned on everything; in view off the mask (grown, when asked).
    const mf::BandMasks open = mf::makeBandMasks(band.width, band.height, logoInBand, none.data(), r.width, 1);
    const mf::BandMasks view = mf::makeBandMasks(band.width, band.height, logoInBand, mask.data(), r.width, settings.growth);

    // All bands stay in memory because a frame looks ahead as well as back. They are only the
    // rectangle and its margin, not whole frames.
    std::vector<mf::BandFrame> bands;
    std::vector<uint8_t> frame(static_cast<std::size_t>(logo.frameWidth) * logo.frameHeight * 4);
    while (readFrame(stream, frame, streamName)) {
        mf::BandFrame loaded;
        mf::sizeBandFrame(loaded, band.width, band.height);
        const mf::FrameView view_{frame.data(), logo.frameWidth, logo.frameHeight,
                                  static_cast<std::ptrdiff_t>(logo.frameWidth) * 4, static_cast<int64_t>(bands.size())};
        mf::loadBand(view_, band, loaded);
        bands.push_back(std::move(loaded));
    }
    const std::size_t rectBytes = static_cast<std::size_t>(r.width) * r.height * 4;
    const int count = static_cast<int>(bands.size());
    // The number of clean frames is known only after the stream has been read, so the sizes are
    // compared here, before anything indexes by frame.
    if (filtered.size() != rectBytes * bands.size())
        throw std::runtime_error("borrow-bound: the filtered frames are not as many as the clean clip's");
    const std::size_t frameBytes = frame.size();
    if (!broadcast.empty() && broadcast.size() != frameBytes * bands.size())
        throw std::runtime_error("borrow-bound: the broadcast's frames are not as many as the clean clip's");
    const auto broadcastColour = [&](int s, double qx, double qy, int channel) {
        // Band coordinates to frame ones; bilinear as the borrower samples.
        const double x = qx + band.x, y = qy + band.y;
        // Interpolates between the four pixels around the place, the second column and row held at
        // the frame's edge. At x = 10.25, neighbours of 100 and 120 give 105.
        const int x0 = static_cast<int>(x), y0 = static_cast<int>(y);
        const int x1 = std::min(logo.frameWidth - 1, x0 + 1), y1 = std::min(logo.frameHeight - 1, y0 + 1);
        const double fx = x - x0, fy = y - y0;
        const auto at = [&](int column, int row) {
            return static_cast<double>(broadcast[static_cast<std::size_t>(s) * frameBytes +
                                                 4 * (static_cast<std::size_t>(row) * logo.frameWidth + column) +
                                                 static_cast<std::size_t>(channel)]);
        };
        const double top = at(x0, y0) + fx * (at(x1, y0) - at(x0, y0));
        const double bottom = at(x0, y1) + fx * (at(x1, y1) - at(x0, y1));
        return top + fy * (bottom - top);
    };
    // At least one sample per pixel is kept even for a setting of 0 or less. Sample k of pixel i,
    // channel c, lies at 3 * (i * sources + k) + c.
    const std::size_t sources = static_cast<std::size_t>(std::max(1, settings.sources));
    std::vector<double> samples(mask.size() * sources * 3);
    std::vector<uint8_t> sampleCounts(mask.size());
    std::vector<double> values(sources);

    BorrowBound bound;
    // Both outputs start as the filter's frames, so a pixel with no agreeing neighbour keeps the
    // filter's value.
    bound.ideal = filtered;
    if (!broadcast.empty()) bound.alignedOnly = filtered;

    Scratch scratch;
    scratch.matches.resize(static_cast<std::size_t>(mf::blockCapacity(open)));
    scratch.fit.resize(2 * scratch.matches.size());
    scratch.samples = mf::alignedSamplesOf(open);
    std::vector<uint8_t> seen(mask.size()), agreed(mask.size());
    const int masked = static_cast<int>(std::count(mask.begin(), mask.end(), uint8_t{1}));
    for (int t = 0; t < count; ++t) {
        std::fill(seen.begin(), seen.end(), uint8_t{0});
        std::fill(agreed.begin(), agreed.end(), uint8_t{0});
        const mf::BandFrame& target = bands[static_cast<std::size_t>(t)];
        // Once per target is enough: every neighbour below is aligned from these same samples.
        mf::gatherAlignedSamples(target.luma[0], scratch.samples);
        std::fill(sampleCounts.begin(), sampleCounts.end(), uint8_t{0});
        // One prediction for each direction in time, renewed for every target. Each follows the
        // motion outwards, the map found at one distance being the start for the next.
        mf::AffineMap predicted[2];
        // Going outwards keeps the step from each prediction small and fills the sample slots from
        // the nearest frames first; at equal distance the earlier frame goes first.
        for (int distance = 1; distance <= settings.reach; ++distance) {
            for (int side = 0; side < 2; ++side) {
                const int s = t + (side == 0 ? -distance : distance);
                if (s < 0 || s >= count) continue;
                ++bound.pairs;
                const Aligned aligned =
                    alignPair(target, bands[static_cast<std::size_t>(s)], open, predicted[side], scratch);
                // Written as a negation so that a residual that is not a number is refused too. A
                // refused pair leaves the prediction as it was, and the next distance starts from
                // the last map that held.
                if (!(aligned.residual <= settings.residual)) continue;
                ++bound.alignedPairs;
                // Handed on, and the pair counted as aligned, even if the next test drops it. With
                // a residual of 4, an unmoved difference of up to 4.4 drops the pair.
                predicted[side] = aligned.map;
                // Where the pictures agree as well unmoved, the fit's motion
                // is its noise over a flat or still picture: that pair shows
                // nothing of the place it would not show unmoved.
                if (mf::unmovedResidual(scratch.samples, bands[static_cast<std::size_t>(s)].luma[0]).meanDifference <=
                    aligned.residual * kUnmovedRatio)
                    continue;
                const mf::LumaPlane& source = bands[static_cast<std::size_t>(s)].luma[0];
                for (int y = 0; y < r.height; ++y) {
                    for (int x = 0; x < r.width; ++x) {
                        const std::size_t i = static_cast<std::size_t>(y) * r.width + x;
                        if (!mask[i]) continue;
                        const int bx = logoInBand.x + x, by = logoInBand.y + y;
                        const double qx = aligned.map.mapX(bx, by), qy = aligned.map.mapY(bx, by);
                        // Tested against the logo's own mask, not the empty one used for aligning:
                        // the clean picture shows this place, but a borrower would find the logo
                        // there.
                        if (!mf::openFootprint(view, qx, qy)) continue;
                        seen[i] = 1;
                        // `seen` is already set, so a place hidden by a passing subject counts as
                        // geometric but not as in view, and inView never exceeds geometric.
                        if (std::fabs(mf::bilinearLuma(source, qx, qy) - target.luma[0].at(bx, by)) > settings.agreement)
                            continue;
                        agreed[i] = 1;
                        // `agreed` is set before this test, so a pixel whose slots are full, or a
                        // run without a broadcast, still counts as in view.
                        if (broadcast.empty() || sampleCounts[i] >= sources) continue;
                        double* sample = samples.data() + 3 * (i * sources + sampleCounts[i]++);
                        for (int c = 0; c < 3; ++c) sample[c] = broadcastColour(s, qx, qy, c);
                    }
                }
            }
        }
        const std::size_t frameAt = static_cast<std::size_t>(t) * rectBytes;
        for (int y = 0; y < r.height; ++y) {
            for (int x = 0; x < r.width; ++x) {
                const std::size_t i = static_cast<std::size_t>(y) * r.width + x;
                if (!agreed[i]) continue;
                // The pixel is taken from the target's own clean band, not from the neighbour, so
                // `ideal` carries no interpolation or alignment error.
                const uint8_t* clean = target.colours.data() +
                                       4 * (static_cast<std::size_t>(logoInBand.y + y) * band.width + logoInBand.x + x);
                std::copy(clean, clean + 4, bound.ideal.begin() + static_cast<std::ptrdiff_t>(frameAt + 4 * i));
                if (broadcast.empty()) continue;
                // At least 1 here: the first neighbour that agrees always finds a free slot, so
                // the median has a value to work on.
                const std::size_t n = sampleCounts[i];
                for (int c = 0; c < 3; ++c) {
                    for (std::size_t k = 0; k < n; ++k) values[k] = samples[3 * (i * sources + k) + c];
                    std::sort(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(n));
                    // 90, 100 and 130 give 100; 90 and 100 alone give 95. Each channel is sorted
                    // by itself, so the three may come from different frames, and the fourth byte
                    // keeps the filter's value.
                    const double median = n % 2 == 1 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
                    bound.alignedOnly[frameAt + 4 * i + c] = static_cast<uint8_t>(std::lround(median));
                }
            }
        }
        // A logo without masked pixels yields shares of 0 instead of a division by zero.
        const double total = masked > 0 ? masked : 1;
        bound.geometric.push_back(static_cast<double>(std::count(seen.begin(), seen.end(), uint8_t{1})) / total);
        bound.inView.push_back(static_cast<double>(std::count(agreed.begin(), agreed.end(), uint8_t{1})) / total);
    }
    return bound;
}

}  // namespace vanisk::quality
