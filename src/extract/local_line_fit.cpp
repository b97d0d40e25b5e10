#include "extract/local_line_fit.h"

#include <algorithm>
#include <cmath>

namespace vanisk::extract {

namespace {

// BT.601 luma weights of B, G and R. Opacity is one number per pixel, and the
// luma of a decoded 4:2:0 picture keeps the full resolution that its chroma
// lost: fitted on luma, a thin stroke's opacity is not diluted by the colour
// of its neighbours. Only the colour is then fitted per channel.
constexpr double kLumaWeight[3] = {0.114, 0.587, 0.299};

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    const size_t middle = values.size() / 2;
    std::nth_element(values.begin(), values.begin() + static_cast<ptrdiff_t>(middle), values.end());
    return values[middle];
}

double quantile(std::vector<double> values, double share) {
    if (values.empty()) return 0;
    const size_t at = std::min(values.size() - 1, static_cast<size_t>(share * static_cast<double>(values.size())));
    std::nth_element(values.begin(), values.begin() + static_cast<ptrdiff_t>(at), values.end());
    return values[at];
}

// A patch of the ring beside one row or column of the area, in one frame:
// its mean colour, and whether it is flat (an edge inside it says nothing
// about the picture further in).
struct Band {
    float value[3] = {};
    float range = 0;  // the largest channel's max - min over the patch
};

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
    if (count == 0) {
        band.range = 1e9f;
        return band;
    }
    for (int ch = 0; ch < 3; ++ch) {
        band.value[ch] = static_cast<float>(total[ch] / count);
        band.range = std::max(band.range, static_cast<float>(high[ch] - low[ch]));
    }
    return band;
}

// The picture behind one area pixel in one frame, from the ring straight
// across it.
struct Prediction {
    double colour[3] = {};
    double luma = 0;
};

}  // namespace

std::vector<uint8_t> fitLocalLines(const LogoFit& fit, LogoEstimate& estimate) {
    CropLayout layout;
    layout.width = fit.ringArea.width;
    layout.height = fit.ringArea.height;
    layout.areaX = fit.area.x - fit.ringArea.x;
    layout.areaY = fit.area.y - fit.ringArea.y;
    layout.areaWidth = fit.area.width;
    layout.areaHeight = fit.area.height;
    layout.right = layout.width - layout.areaX - layout.areaWidth;
    layout.bottom = layout.height - layout.areaY - layout.areaHeight;
    const int width = layout.areaWidth;
    const int height = layout.areaHeight;
    const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
    const size_t frames = fit.planes.size();

    // The ring's patches, per frame: left and right of each row, above and
    // below each column, three pixels along the border.
    const size_t sides = 2 * static_cast<size_t>(height) + 2 * static_cast<size_t>(width);
    std::vector<Band> bands(frames * sides);
    auto leftOf = [&](size_t f, int row) -> Band& { return bands[f * sides + static_cast<size_t>(row)]; };
    auto rightOf = [&](size_t f, int row) -> Band& { return bands[f * sides + static_cast<size_t>(height + row)]; };
    auto topOf = [&](size_t f, int column) -> Band& {
        return bands[f * sides + 2 * static_cast<size_t>(height) + static_cast<size_t>(column)];
    };
    auto bottomOf = [&](size_t f, int column) -> Band& {
        return bands[f * sides + 2 * static_cast<size_t>(height) + static_cast<size_t>(width + column)];
    };
    const Band missing{{}, 1e9f};
    std::vector<double> ranges;
    for (size_t f = 0; f < frames; ++f) {
        const uint8_t* crop = fit.crops.data() + f * fit.cropBytes;
        for (int row = 0; row < height; ++row) {
            const int r = layout.areaY + row;
            leftOf(f, row) = layout.areaX > 0 ? bandOver(crop, layout, 0, layout.areaX - 1, r - 1, r + 1) : missing;
            rightOf(f, row) = layout.right > 0 ? bandOver(crop, layout, layout.areaX + width, layout.width - 1, r - 1, r + 1)
                                               : missing;
        }
        for (int column = 0; column < width; ++column) {
            const int c = layout.areaX + column;
            topOf(f, column) = layout.areaY > 0 ? bandOver(crop, layout, c - 1, c + 1, 0, layout.areaY - 1) : missing;
            bottomOf(f, column) =
                layout.bottom > 0 ? bandOver(crop, layout, c - 1, c + 1, layout.areaY + height, layout.height - 1)
                                  : missing;
        }
        for (size_t s = 0; s < sides; s += 3)
            if (bands[f * sides + s].range < 1e8f) ranges.push_back(bands[f * sides + s].range);
    }
    // Flat: a patch no rougher than a few times the flattest patches of the
    // clip are (noise and codec), with room for a gentle slope; two patches
    // agree when they differ by no more than that either. Generous on
    // purpose: more frames of more shots weigh more than stricter ones, and
    // the robust fit below drops the frames whose guess went wrong.
    const double noiseRange = quantile(ranges, 0.1);
    const double flat = std::max(20.0, 4.0 * noiseRange);

    const double leftCentre = (layout.areaX - 1) / 2.0;
    const double rightCentre = layout.areaX + width + (layout.right - 1) / 2.0;
    const double topCentre = (layout.areaY - 1) / 2.0;
    const double bottomCentre = layout.areaY + height + (layout.bottom - 1) / 2.0;
    const double across = rightCentre - leftCentre;
    const double down = bottomCentre - topCentre;
    auto agree = [&](const Band& a, const Band& b) {
        if (a.range > flat || b.range > flat) return false;
        for (int ch = 0; ch < 3; ++ch)
            if (std::fabs(a.value[ch] - b.value[ch]) > flat) return false;
        return true;
    };
    // Per frame, which rows and columns have a pair of sides to go by.
    std::vector<uint8_t> rowAgrees(frames * static_cast<size_t>(height));
    std::vector<uint8_t> columnAgrees(frames * static_cast<size_t>(width));
    for (size_t f = 0; f < frames; ++f) {
        for (int row = 0; row < height; ++row)
            rowAgrees[f * height + row] = agree(leftOf(f, row), rightOf(f, row)) ? 1 : 0;
        for (int column = 0; column < width; ++column)
            columnAgrees[f * width + column] = agree(topOf(f, column), bottomOf(f, column)) ? 1 : 0;
    }
    // False when neither pair of sides is flat and in agreement.
    auto predict = [&](size_t f, int column, int row, Prediction& out) {
        const bool sideways = rowAgrees[f * height + row] != 0;
        const bool upright = columnAgrees[f * width + column] != 0;
        if (!sideways && !upright) return false;
        // A shorter span is the better guess; both are weighed by it.
        const double wh = sideways ? 1.0 / (across * across) : 0.0;
        const double wv = upright ? 1.0 / (down * down) : 0.0;
        const double th = (layout.areaX + column - leftCentre) / across;
        const double tv = (layout.areaY + row - topCentre) / down;
        out.luma = 0;
        for (int ch = 0; ch < 3; ++ch) {
            double value = 0;
            if (sideways) value += wh * (leftOf(f, row).value[ch] + th * (rightOf(f, row).value[ch] - leftOf(f, row).value[ch]));
            if (upright) value += wv * (topOf(f, column).value[ch] + tv * (bottomOf(f, column).value[ch] - topOf(f, column).value[ch]));
            out.colour[ch] = value / (wh + wv);
            out.luma += kLumaWeight[ch] * out.colour[ch];
        }
        return true;
    };
    auto valueAt = [&](size_t f, int column, int row) {
        return fit.crops.data() + f * fit.cropBytes +
               (static_cast<size_t>(layout.areaY + row) * layout.width + static_cast<size_t>(layout.areaX + column)) * 3;
    };
    auto lumaOf = [](const uint8_t* bgr) {
        return kLumaWeight[0] * bgr[0] + kLumaWeight[1] * bgr[1] + kLumaWeight[2] * bgr[2];
    };

    // A first plain fit per pixel; frames whose inside is not what the ring
    // says (something the ring does not touch) are then dropped as a whole.
    std::vector<double> firstSlope(pixels, 1.0), firstOffset(pixels, 0.0);
    std::vector<uint8_t> firstFitted(pixels, 0);
    Prediction prediction;
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column) {
            LineSums sums;
            for (size_t f = 0; f < frames; ++f)
                if (predict(f, column, row, prediction)) sums.add(prediction.luma, lumaOf(valueAt(f, column, row)));
            const size_t p = static_cast<size_t>(row) * width + column;
            firstFitted[p] = sums.n >= fit.settings.minimumLineFrames &&
                             sums.solve(firstSlope[p], firstOffset[p]);
        }
    std::vector<double> frameError(frames, 0.0), frameCount(frames, 0.0);
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column) {
            const size_t p = static_cast<size_t>(row) * width + column;
            if (!firstFitted[p] || firstSlope[p] < 0.2) continue;  // opaque: the picture does not show
            for (size_t f = 0; f < frames; ++f) {
                if (!predict(f, column, row, prediction)) continue;
                frameError[f] += std::fabs(lumaOf(valueAt(f, column, row)) -
                                           (firstSlope[p] * prediction.luma + firstOffset[p]));
                frameCount[f] += 1;
            }
        }
    std::vector<double> errors;
    for (size_t f = 0; f < frames; ++f)
        if (frameCount[f] > 0) errors.push_back(frameError[f] /= frameCount[f]);
    const double typicalError = median(errors);
    std::vector<uint8_t> keptFrame(frames, 1);
    int framesUsed = 0;
    int framesFlat = 0;
    for (size_t f = 0; f < frames; ++f) {
        if (frameCount[f] == 0) continue;
        ++framesFlat;
        keptFrame[f] = frameError[f] <= std::max(2.5 * typicalError, typicalError + 4.0) ? 1 : 0;
        framesUsed += keptFrame[f];
    }

    estimate.slope.assign(pixels * 3, 1.0f);
    estimate.offset.assign(pixels * 3, 0.0f);
    estimate.unexplained.assign(pixels, 0);
    estimate.changing.assign(pixels, 0);
    estimate.scatter.assign(pixels, 0.0f);
    std::vector<uint8_t> fitted(pixels, 0);
    std::vector<double> xs, cs, magnitudes;
    std::vector<Prediction> behind;
    std::vector<const uint8_t*> values;
    std::vector<uint8_t> inLine;
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column) {
            const size_t p = static_cast<size_t>(row) * width + column;
            xs.clear();
            cs.clear();
            behind.clear();
            values.clear();
            LineSums all;
            for (size_t f = 0; f < frames; ++f) {
                if (!keptFrame[f] || !predict(f, column, row, prediction)) continue;
                behind.push_back(prediction);
                values.push_back(valueAt(f, column, row));
                xs.push_back(prediction.luma);
                cs.push_back(lumaOf(values.back()));
                all.add(xs.back(), cs.back());
            }
            double a = 1.0, b = 0.0;
            if (all.n < fit.settings.minimumLineFrames || !all.solve(a, b)) continue;
            magnitudes.resize(xs.size());
            for (size_t k = 0; k < xs.size(); ++k) magnitudes[k] = std::fabs(cs[k] - (a * xs[k] + b));
            const double cut = std::max(3.0 * 1.4826 * median(magnitudes), 3.0);
            LineSums trimmed;
            inLine.assign(xs.size(), 0);
            for (size_t k = 0; k < xs.size(); ++k) {
                inLine[k] = magnitudes[k] <= cut ? 1 : 0;
                if (inLine[k]) trimmed.add(xs[k], cs[k]);
            }
            double ta = a, tb = b;
            if (trimmed.n >= 0.5 * all.n && trimmed.solve(ta, tb)) {
                a = ta;
                b = tb;
            }
            double lineSquares = 0;
            for (size_t k = 0; k < xs.size(); ++k)
                if (inLine[k]) lineSquares += (cs[k] - (a * xs[k] + b)) * (cs[k] - (a * xs[k] + b));
            const double n = trimmed.n;
            const double scatter = n > 0 ? std::sqrt(lineSquares / n) : 0.0;
            const double spreadX = n > 1 ? std::sqrt(std::max(0.0, (trimmed.xx - trimmed.x * trimmed.x / n) / n)) : 0.0;
            // Too few frames, or a picture behind that hardly varied in them:
            // the slope says little; the spread fit takes the pixel.
            constexpr double kLeastSpread = 8.0;
            if (n < fit.settings.minimumLineFrames || spreadX < kLeastSpread) continue;
            fitted[p] = 1;
            estimate.scatter[p] = static_cast<float>(scatter);
            // The slope's standard error. Frames next to each other in the
            // samples are no independent draws when the samples are dense:
            // x264 copies a still block's values from frame to frame. The
            // error counts runs of new values.
            double runs = 0, previous = 0;
            for (size_t k = 0; k < xs.size(); ++k) {
                if (!inLine[k]) continue;
                if (runs == 0 || std::fabs(cs[k] - previous) >= 1.0) runs += 1;
                previous = cs[k];
            }
            const double slopeError = scatter / (std::sqrt(std::max(runs, 2.0)) * spreadX);
            // A slope the noise of the fit cannot tell from none is none: the
            // logo is opaque there, and its set says so, so that no
            // correction amplifies the noise of a near-zero slope. Likewise
            // a slope it cannot tell from one: no logo there, rather than
            // specks of faint opacity that the mask would take in.
            constexpr double kSure = 3.0;  // standard errors
            if (a <= kSure * slopeError) a = 0.0;
            if (a >= 1.0 - kSure * slopeError) a = 1.0;

            // Each channel's colour with the pixel's one slope: the mean offset
            // over the frames on the line.
            for (int ch = 0; ch < 3; ++ch) {
                double total = 0, count = 0;
                for (size_t k = 0; k < xs.size(); ++k) {
                    if (!inLine[k]) continue;
                    total += values[k][ch] - a * behind[k].colour[ch];
                    count += 1;
                }
                const double mean = count > 0 ? total / count : 0.0;
                estimate.slope[p * 3 + ch] = static_cast<float>(a);
                estimate.offset[p * 3 + ch] = static_cast<float>(mean);
            }
        }
    estimate.framesUsed = framesUsed;
    estimate.framesFlat = framesFlat;

    // Values that follow no line. A part that changes its look scatters far
    // more than the picture's own pixels do about theirs (the background,
    // slope near 1, tells how well the ring guesses the picture there): many
    // such pixels refuse the logo as changing. Few of them, and pixels that
    // merely scatter more than the area's smoother ones, were guessed poorly
    // (a busy picture, codec damage): the spread fit takes them, and masks
    // them where it finds opacity. Masking them all would rebuild picture
    // that was never covered. All on luma: the colour channels carry the
    // chroma that 4:2:0 shares between neighbours and x264 rings across its
    // blocks, rough for many pixels around a coloured logo's edges.
    std::vector<double> lumaSorted;
    for (size_t p = 0; p < pixels; ++p)
        if (fitted[p]) lumaSorted.push_back(estimate.scatter[p]);
    const double usualScatter = quantile(lumaSorted, 0.2);
    std::vector<double> background;
    for (size_t p = 0; p < pixels; ++p)
        if (fitted[p] && estimate.slope[p * 3] >= 0.9f) background.push_back(estimate.scatter[p]);
    const double backgroundScatter = quantile(background, 0.5);
    for (size_t p = 0; p < pixels; ++p) {
        if (!fitted[p]) continue;
        const bool changing =
            estimate.scatter[p] > std::max({20.0, 6.0 * usualScatter, 8.0 * backgroundScatter});
        if (changing) estimate.changing[p] = 1;
        if (changing || estimate.scatter[p] > std::max(6.0, 4.0 * usualScatter)) {
            fitted[p] = 0;
            for (int ch = 0; ch < 3; ++ch) {
                estimate.slope[p * 3 + ch] = 1.0f;
                estimate.offset[p * 3 + ch] = 0.0f;
            }
        }
    }
    return fitted;
}

}  // namespace vanisk::extract
