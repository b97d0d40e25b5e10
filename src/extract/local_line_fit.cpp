#include "extract/local_line_fit.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "extract/extraction_thresholds.h"
#include "extract/luma.h"
#include "extract/order_statistics.h"

namespace vanisk::extract {

namespace {

const LineFitThresholds& kLine = kExtractionThresholds.fit.line;

// A patch of the ring beside one row or column of the area, in one frame:
// its mean colour, and whether it is flat (an edge inside it says nothing
// about the picture further in).
struct Band {
    float value[3] = {};
    float range = 0;  // the largest channel's max - min over the patch
};

// A side the ring does not have (the area touches the frame or its bars).
constexpr Band kMissingBand{{}, 1e9f};

struct LineSums {
    double n = 0, x = 0, c = 0, xx = 0, xc = 0;
    void add(double px, double pc) {
        n += 1;
        x += px;
        c += pc;
        xx += px * px;
        xc += px * pc;
    }
    bool solve(double& slope, double& offset) const {
        if (n < 2) return false;
        const double varX = xx - x * x / n;
        if (varX < 1e-6 * n) return false;
        slope = (xc - x * c / n) / varX;
        offset = (c - slope * x) / n;
        return true;
    }
};

// The crop of one kept frame over the ring area, and where the area and the
// ring's four sides lie in it.
struct CropLayout {
    int width = 0, height = 0;       // the ring area
    int areaX = 0, areaY = 0;        // the area's top-left in the crop
    int areaWidth = 0, areaHeight = 0;
    int right = 0, bottom = 0;       // ring columns right of the area, ring rows below it
};

CropLayout cropLayout(const LogoFit& fit) {
    CropLayout layout;
    layout.width = fit.ringArea.width;
    layout.height = fit.ringArea.height;
    layout.areaX = fit.area.x - fit.ringArea.x;
    layout.areaY = fit.area.y - fit.ringArea.y;
    layout.areaWidth = fit.area.width;
    layout.areaHeight = fit.area.height;
    layout.right = layout.width - layout.areaX - layout.areaWidth;
    layout.bottom = layout.height - layout.areaY - layout.areaHeight;
    return layout;
}

Band bandOver(const uint8_t* crop, const CropLayout& layout, int firstColumn, int lastColumn, int firstRow,
              int lastRow) {
    Band band;
    int low[3] = {255, 255, 255}, high[3] = {0, 0, 0};
    double total[3] = {};
    int count = 0;
    for (int row = std::max(firstRow, 0); row <= std::min(lastRow, layout.height - 1); ++row)
        for (int column = std::max(firstColumn, 0); column <= std::min(lastColumn, layout.width - 1); ++column) {
            const uint8_t* pixel = crop + (static_cast<size_t>(row) * layout.width + column) * 3;
            for (int ch = 0; ch < 3; ++ch) {
                low[ch] = std::min(low[ch], static_cast<int>(pixel[ch]));
                high[ch] = std::max(high[ch], static_cast<int>(pixel[ch]));
                total[ch] += pixel[ch];
            }
            ++count;
        }
    if (count == 0) return kMissingBand;
    for (int ch = 0; ch < 3; ++ch) {
        band.value[ch] = static_cast<float>(total[ch] / count);
        band.range = std::max(band.range, static_cast<float>(high[ch] - low[ch]));
    }
    return band;
}

// The ring's patches per kept frame: left and right of each row, above and
// below each column of the area, three pixels along the border; and per
// frame, which rows and columns have a flat pair of sides in agreement.
struct RingBands {
    CropLayout layout;
    size_t frames = 0;
    size_t sides = 0;  // patches per frame: 2 * height + 2 * width
    std::vector<Band> bands;
    double flat = 0;  // the roughness, and the difference of two sides, that still count as flat
    std::vector<uint8_t> rowAgrees, columnAgrees;
    // The patches' centres along the row and the column, and the spans between them.
    double leftCentre = 0, topCentre = 0, across = 0, down = 0;

    size_t height() const { return static_cast<size_t>(layout.areaHeight); }
    size_t width() const { return static_cast<size_t>(layout.areaWidth); }
    // Where each patch lies in `bands`.
    size_t leftAt(size_t f, int row) const { return f * sides + static_cast<size_t>(row); }
    size_t rightAt(size_t f, int row) const { return f * sides + height() + static_cast<size_t>(row); }
    size_t topAt(size_t f, int column) const { return f * sides + 2 * height() + static_cast<size_t>(column); }
    size_t bottomAt(size_t f, int column) const {
        return f * sides + 2 * height() + width() + static_cast<size_t>(column);
    }
    const Band& leftOf(size_t f, int row) const { return bands[leftAt(f, row)]; }
    const Band& rightOf(size_t f, int row) const { return bands[rightAt(f, row)]; }
    const Band& topOf(size_t f, int column) const { return bands[topAt(f, column)]; }
    const Band& bottomOf(size_t f, int column) const { return bands[bottomAt(f, column)]; }
};

// Reads every kept frame's patches and sets how flat counts as flat: a few
// times as rough as the flattest patches of the clip are (noise and codec).
void readBands(const LogoFit& fit, RingBands& ring) {
    const CropLayout& layout = ring.layout;
    const int width = layout.areaWidth;
    const int height = layout.areaHeight;
    ring.bands.resize(ring.frames * ring.sides);
    std::vector<double> ranges;
    for (size_t f = 0; f < ring.frames; ++f) {
        const uint8_t* crop = fit.crops.data() + f * fit.cropBytes;
        for (int row = 0; row < height; ++row) {
            const int r = layout.areaY + row;
            ring.bands[ring.leftAt(f, row)] =
                layout.areaX > 0 ? bandOver(crop, layout, 0, layout.areaX - 1, r - 1, r + 1) : kMissingBand;
            ring.bands[ring.rightAt(f, row)] = layout.right > 0
                                       ? bandOver(crop, layout, layout.areaX + width, layout.width - 1, r - 1, r + 1)
                                       : kMissingBand;
        }
        for (int column = 0; column < width; ++column) {
            const int c = layout.areaX + column;
            ring.bands[ring.topAt(f, column)] =
                layout.areaY > 0 ? bandOver(crop, layout, c - 1, c + 1, 0, layout.areaY - 1) : kMissingBand;
            ring.bands[ring.bottomAt(f, column)] =
                layout.bottom > 0 ? bandOver(crop, layout, c - 1, c + 1, layout.areaY + height, layout.height - 1)
                                  : kMissingBand;
        }
        for (size_t s = 0; s < ring.sides; s += 3)
            if (ring.bands[f * ring.sides + s].range < 1e8f) ranges.push_back(ring.bands[f * ring.sides + s].range);
    }
    const double noiseRange = quantile(ranges, kLine.flatShare);
    ring.flat = std::max(kLine.flatFloor, kLine.flatFactor * noiseRange);
}

// Two patches to go by: both flat, and no further apart than flat either.
void markAgreeingSides(RingBands& ring) {
    const int width = ring.layout.areaWidth;
    const int height = ring.layout.areaHeight;
    auto agree = [&](const Band& a, const Band& b) {
        if (a.range > ring.flat || b.range > ring.flat) return false;
        for (int ch = 0; ch < 3; ++ch)
            if (std::fabs(a.value[ch] - b.value[ch]) > ring.flat) return false;
        return true;
    };
    ring.rowAgrees.assign(ring.frames * ring.height(), 0);
    ring.columnAgrees.assign(ring.frames * ring.width(), 0);
    for (size_t f = 0; f < ring.frames; ++f) {
        for (int row = 0; row < height; ++row)
            ring.rowAgrees[f * height + row] = agree(ring.leftOf(f, row), ring.rightOf(f, row)) ? 1 : 0;
        for (int column = 0; column < width; ++column)
            ring.columnAgrees[f * width + column] = agree(ring.topOf(f, column), ring.bottomOf(f, column)) ? 1 : 0;
    }
}

RingBands ringBands(const LogoFit& fit) {
    RingBands ring;
    ring.layout = cropLayout(fit);
    const CropLayout& layout = ring.layout;
    ring.frames = fit.planes.size();
    ring.sides = 2 * ring.height() + 2 * ring.width();
    readBands(fit, ring);
    markAgreeingSides(ring);
    ring.leftCentre = (layout.areaX - 1) / 2.0;
    const double rightCentre = layout.areaX + layout.areaWidth + (layout.right - 1) / 2.0;
    ring.topCentre = (layout.areaY - 1) / 2.0;
    const double bottomCentre = layout.areaY + layout.areaHeight + (layout.bottom - 1) / 2.0;
    ring.across = rightCentre - ring.leftCentre;
    ring.down = bottomCentre - ring.topCentre;
    return ring;
}

// The picture behind one area pixel in one frame, from the ring straight
// across it.
struct Prediction {
    double colour[3] = {};
    double luma = 0;
};

// False when neither pair of sides is flat and in agreement.
bool predictBehind(const RingBands& ring, size_t f, int column, int row, Prediction& out) {
    const int width = ring.layout.areaWidth;
    const int height = ring.layout.areaHeight;
    const bool sideways = ring.rowAgrees[f * height + row] != 0;
    const bool upright = ring.columnAgrees[f * width + column] != 0;
    if (!sideways && !upright) return false;
    // A shorter span is the better guess; both are weighed by it.
    const double wh = sideways ? 1.0 / (ring.across * ring.across) : 0.0;
    const double wv = upright ? 1.0 / (ring.down * ring.down) : 0.0;
    const double th = (ring.layout.areaX + column - ring.leftCentre) / ring.across;
    const double tv = (ring.layout.areaY + row - ring.topCentre) / ring.down;
    out.luma = 0;
    for (int ch = 0; ch < 3; ++ch) {
        double value = 0;
        if (sideways)
            value += wh * (ring.leftOf(f, row).value[ch] +
                           th * (ring.rightOf(f, row).value[ch] - ring.leftOf(f, row).value[ch]));
        if (upright)
            value += wv * (ring.topOf(f, column).value[ch] +
                           tv * (ring.bottomOf(f, column).value[ch] - ring.topOf(f, column).value[ch]));
        out.colour[ch] = value / (wh + wv);
        out.luma += kLumaWeight[ch] * out.colour[ch];
    }
    return true;
}

const uint8_t* valueAt(const LogoFit& fit, const CropLayout& layout, size_t f, int column, int row) {
    return fit.crops.data() + f * fit.cropBytes +
           (static_cast<size_t>(layout.areaY + row) * layout.width + static_cast<size_t>(layout.areaX + column)) * 3;
}

// Which kept frames the fit rests on: a first plain fit per pixel, then the
// frames whose inside is not what the ring says (something the ring does
// not touch) dropped as a whole.
struct FrameChoice {
    std::vector<uint8_t> kept;  // per kept frame
    int used = 0;               // frames flat around some pixel and kept
    int flat = 0;               // frames flat around some pixel
};

struct FirstLines {
    std::vector<double> slope, offset;
    std::vector<uint8_t> fitted;
};

FirstLines fitFirstLines(const LogoFit& fit, const RingBands& ring) {
    const int width = ring.layout.areaWidth;
    const int height = ring.layout.areaHeight;
    const size_t pixels = ring.width() * ring.height();
    FirstLines first{std::vector<double>(pixels, 1.0), std::vector<double>(pixels, 0.0),
                     std::vector<uint8_t>(pixels, 0)};
    Prediction prediction;
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column) {
            LineSums sums;
            for (size_t f = 0; f < ring.frames; ++f)
                if (predictBehind(ring, f, column, row, prediction))
                    sums.add(prediction.luma, lumaOfBytes(valueAt(fit, ring.layout, f, column, row)));
            const size_t p = static_cast<size_t>(row) * width + column;
            first.fitted[p] =
                sums.n >= fit.settings.minimumLineFrames && sums.solve(first.slope[p], first.offset[p]);
        }
    return first;
}

FrameChoice chooseFrames(const LogoFit& fit, const RingBands& ring) {
    const int width = ring.layout.areaWidth;
    const int height = ring.layout.areaHeight;
    const FirstLines first = fitFirstLines(fit, ring);
    std::vector<double> frameError(ring.frames, 0.0), frameCount(ring.frames, 0.0);
    Prediction prediction;
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column) {
            const size_t p = static_cast<size_t>(row) * width + column;
            if (!first.fitted[p] || first.slope[p] < kLine.opaqueSlope) continue;
            for (size_t f = 0; f < ring.frames; ++f) {
                if (!predictBehind(ring, f, column, row, prediction)) continue;
                frameError[f] += std::fabs(lumaOfBytes(valueAt(fit, ring.layout, f, column, row)) -
                                           (first.slope[p] * prediction.luma + first.offset[p]));
                frameCount[f] += 1;
            }
        }
    std::vector<double> errors;
    for (size_t f = 0; f < ring.frames; ++f)
        if (frameCount[f] > 0) errors.push_back(frameError[f] /= frameCount[f]);
    const double typicalError = median(errors);
    FrameChoice choice;
    choice.kept.assign(ring.frames, 1);
    for (size_t f = 0; f < ring.frames; ++f) {
        if (frameCount[f] == 0) continue;
        ++choice.flat;
        choice.kept[f] = frameError[f] <= std::max(kLine.frameErrorFactor * typicalError,
                                                   typicalError + kLine.frameErrorMargin)
                             ? 1
                             : 0;
        choice.used += choice.kept[f];
    }
    return choice;
}

// One pixel's frames: the picture predicted behind it, its values, and the
// lumas of both (x behind, c seen). Kept between pixels to reuse the memory.
struct PixelSamples {
    std::vector<Prediction> behind;
    std::vector<const uint8_t*> values;
    std::vector<double> xs, cs;
    std::vector<double> magnitudes;  // scratch of the robust fit
    void clear() {
        behind.clear();
        values.clear();
        xs.clear();
        cs.clear();
    }
    void add(const Prediction& prediction, const uint8_t* value, double luma, LineSums& sums) {
        behind.push_back(prediction);
        values.push_back(value);
        xs.push_back(prediction.luma);
        cs.push_back(luma);
        sums.add(prediction.luma, luma);
    }
};

LineSums gatherSamples(const LogoFit& fit, const RingBands& ring, const FrameChoice& choice, int column, int row,
                       PixelSamples& samples) {
    samples.clear();
    LineSums all;
    Prediction prediction;
    for (size_t f = 0; f < ring.frames; ++f) {
        if (!choice.kept[f] || !predictBehind(ring, f, column, row, prediction)) continue;
        const uint8_t* value = valueAt(fit, ring.layout, f, column, row);
        samples.add(prediction, value, lumaOfBytes(value), all);
    }
    return all;
}

// The line through one pixel's samples after dropping those far off it.
struct RobustLine {
    double slope = 1.0, offset = 0.0;
    std::vector<uint8_t> inLine;  // per sample: kept by the trimming
    LineSums trimmed;
    double scatter = 0;  // RMS distance of the kept samples from the line
    double spreadX = 0;  // standard deviation of the picture behind over them
};

// False when the samples give no line at all.
bool fitRobustLine(const LogoFit& fit, const LineSums& all, PixelSamples& samples, RobustLine& line) {
    const std::vector<double>& xs = samples.xs;
    const std::vector<double>& cs = samples.cs;
    double a = 1.0, b = 0.0;
    if (all.n < fit.settings.minimumLineFrames || !all.solve(a, b)) return false;
    std::vector<double>& magnitudes = samples.magnitudes;
    magnitudes.resize(xs.size());
    for (size_t k = 0; k < xs.size(); ++k) magnitudes[k] = std::fabs(cs[k] - (a * xs[k] + b));
    const double cut = std::max(kLine.trimSigmas * kLine.madToSigma * median(magnitudes), kLine.trimFloor);
    line.trimmed = LineSums{};
    line.inLine.assign(xs.size(), 0);
    for (size_t k = 0; k < xs.size(); ++k) {
        line.inLine[k] = magnitudes[k] <= cut ? 1 : 0;
        if (line.inLine[k]) line.trimmed.add(xs[k], cs[k]);
    }
    double ta = a, tb = b;
    if (line.trimmed.n >= kLine.trimKeepShare * all.n && line.trimmed.solve(ta, tb)) {
        a = ta;
        b = tb;
    }
    double lineSquares = 0;
    for (size_t k = 0; k < xs.size(); ++k)
        if (line.inLine[k]) lineSquares += (cs[k] - (a * xs[k] + b)) * (cs[k] - (a * xs[k] + b));
    const LineSums& t = line.trimmed;
    const double n = t.n;
    line.slope = a;
    line.offset = b;
    line.scatter = n > 0 ? std::sqrt(lineSquares / n) : 0.0;
    line.spreadX = n > 1 ? std::sqrt(std::max(0.0, (t.xx - t.x * t.x / n) / n)) : 0.0;
    return true;
}

// The slope's standard error. Frames next to each other in the samples are
// no independent draws when the samples are dense: x264 copies a still
// block's values from frame to frame. The error counts runs of new values.
double slopeStandardError(const PixelSamples& samples, const RobustLine& line) {
    double runs = 0, previous = 0;
    for (size_t k = 0; k < samples.cs.size(); ++k) {
        if (!line.inLine[k]) continue;
        if (runs == 0 || std::fabs(samples.cs[k] - previous) >= kLine.newValueStep) runs += 1;
        previous = samples.cs[k];
    }
    return line.scatter / (std::sqrt(std::max(runs, 2.0)) * line.spreadX);
}

// A slope the noise of the fit cannot tell from none is none: the logo is
// opaque there, and its set says so, so that no correction amplifies the
// noise of a near-zero slope. Likewise a slope it cannot tell from one: no
// logo there, rather than specks of faint opacity that the mask would take in.
double snappedSlope(double slope, double slopeError) {
    if (slope <= kLine.sureErrors * slopeError) slope = 0.0;
    if (slope >= 1.0 - kLine.sureErrors * slopeError) slope = 1.0;
    return slope;
}

// Each channel's colour with the pixel's one slope: the mean offset over
// the frames on the line.
void writePixelLine(const PixelSamples& samples, const RobustLine& line, double slope, size_t p,
                    LogoEstimate& estimate) {
    for (int ch = 0; ch < 3; ++ch) {
        double total = 0, count = 0;
        for (size_t k = 0; k < samples.xs.size(); ++k) {
            if (!line.inLine[k]) continue;
            total += samples.values[k][ch] - slope * samples.behind[k].colour[ch];
            count += 1;
        }
        const double mean = count > 0 ? total / count : 0.0;
        estimate.slope[p * 3 + ch] = static_cast<float>(slope);
        estimate.offset[p * 3 + ch] = static_cast<float>(mean);
    }
}

// A picture decoded from 4:2:0 carries its neighbours' chroma: next to a
// saturated logo a channel is pushed past 0 or 255 and cut there, and the
// luma of the cut value is no longer the luma that was coded (beside a pure
// red logo over a bright picture it loses up to 8 levels, which reads as
// opacity). Such a pixel shows it in its colour, which its opacity cannot
// hold; its samples with a cut channel are then left out. Into `kept` and
// `sums`; false when the pixel's samples stay as they are.
bool dropCutSamples(const PixelSamples& samples, const RobustLine& line, PixelSamples& kept, LineSums& sums) {
    const size_t count = samples.xs.size();
    if (line.slope < kLine.clipSlope) return false;
    double offset[3] = {}, used = 0;
    for (size_t k = 0; k < count; ++k) {
        if (!line.inLine[k]) continue;
        used += 1;
        for (int ch = 0; ch < 3; ++ch) offset[ch] += samples.values[k][ch] - line.slope * samples.behind[k].colour[ch];
    }
    if (used == 0) return false;
    const double most = (1.0 - line.slope) * 255.0;
    bool impossible = false;
    for (int ch = 0; ch < 3; ++ch) {
        offset[ch] /= used;
        impossible = impossible || offset[ch] < -kLine.clipMargin || offset[ch] > most + kLine.clipMargin;
    }
    if (!impossible) return false;
    kept.clear();
    sums = LineSums{};
    for (size_t k = 0; k < count; ++k) {
        bool cut = false;
        for (int ch = 0; ch < 3; ++ch) cut = cut || samples.values[k][ch] == 0 || samples.values[k][ch] == 255;
        if (!cut) kept.add(samples.behind[k], samples.values[k], samples.cs[k], sums);
    }
    return kept.xs.size() < count;
}

// Values that follow no line. A part that changes its look scatters far
// more than the picture's own pixels do about theirs (the background, slope
// near 1, tells how well the ring guesses the picture there): many such
// pixels refuse the logo as changing. Few of them, and pixels that merely
// scatter more than the area's smoother ones, were guessed poorly (a busy
// picture, codec damage): the spread fit takes them, and masks them where it
// finds opacity. Masking them all would rebuild picture that was never
// covered. All on luma: the colour channels carry the chroma that 4:2:0
// shares between neighbours and x264 rings across its blocks, rough for many
// pixels around a coloured logo's edges.
void dropScattered(LogoEstimate& estimate, std::vector<uint8_t>& fitted) {
    const size_t pixels = fitted.size();
    std::vector<double> lumaSorted;
    for (size_t p = 0; p < pixels; ++p)
        if (fitted[p]) lumaSorted.push_back(estimate.scatter[p]);
    const double usualScatter = quantile(std::move(lumaSorted), kLine.usualShare);
    std::vector<double> background;
    for (size_t p = 0; p < pixels; ++p)
        if (fitted[p] && estimate.slope[p * 3] >= static_cast<float>(kLine.backgroundSlope))
            background.push_back(estimate.scatter[p]);
    const double backgroundScatter = median(std::move(background));
    for (size_t p = 0; p < pixels; ++p) {
        if (!fitted[p]) continue;
        const bool changing = estimate.scatter[p] > std::max({kLine.changingFloor, kLine.changingUsual * usualScatter,
                                                              kLine.changingBackground * backgroundScatter});
        if (changing) estimate.changing[p] = 1;
        if (changing || estimate.scatter[p] > std::max(kLine.roughFloor, kLine.roughUsual * usualScatter)) {
            fitted[p] = 0;
            for (int ch = 0; ch < 3; ++ch) {
                estimate.slope[p * 3 + ch] = 1.0f;
                estimate.offset[p * 3 + ch] = 0.0f;
            }
        }
    }
}

}  // namespace

std::vector<uint8_t> fitLocalLines(const LogoFit& fit, LogoEstimate& estimate) {
    const RingBands ring = ringBands(fit);
    const FrameChoice choice = chooseFrames(fit, ring);
    const int width = ring.layout.areaWidth;
    const int height = ring.layout.areaHeight;
    const size_t pixels = ring.width() * ring.height();

    estimate.slope.assign(pixels * 3, 1.0f);
    estimate.offset.assign(pixels * 3, 0.0f);
    estimate.unexplained.assign(pixels, 0);
    estimate.changing.assign(pixels, 0);
    estimate.scatter.assign(pixels, 0.0f);
    std::vector<uint8_t> fitted(pixels, 0);
    PixelSamples samples, unclipped;
    RobustLine line, unclippedLine;
    // Too few frames, or a picture behind that hardly varied in them: the
    // slope says little; the spread fit takes the pixel.
    auto enough = [&](const RobustLine& l) {
        return !(l.trimmed.n < fit.settings.minimumLineFrames || l.spreadX < kLine.leastSpread);
    };
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column) {
            const size_t p = static_cast<size_t>(row) * width + column;
            const LineSums all = gatherSamples(fit, ring, choice, column, row, samples);
            if (!fitRobustLine(fit, all, samples, line)) continue;
            if (!enough(line)) continue;
            LineSums unclippedSums;
            const bool refitted = dropCutSamples(samples, line, unclipped, unclippedSums) &&
                                  fitRobustLine(fit, unclippedSums, unclipped, unclippedLine) && enough(unclippedLine);
            const PixelSamples& used = refitted ? unclipped : samples;
            const RobustLine& usedLine = refitted ? unclippedLine : line;
            fitted[p] = 1;
            estimate.scatter[p] = static_cast<float>(usedLine.scatter);
            writePixelLine(used, usedLine, snappedSlope(usedLine.slope, slopeStandardError(used, usedLine)), p,
                           estimate);
        }
    estimate.framesUsed = choice.used;
    estimate.framesFlat = choice.flat;
    dropScattered(estimate, fitted);
    return fitted;
}

}  // namespace vanisk::extract
