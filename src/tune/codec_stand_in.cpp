/*
 * Measures whether a clip's colour is constant over 2x2 blocks, and puts the difference a paste
 * made through a coarse block transform. The ratio reads the clean crops alone and changes
 * nothing. The degrading step works frame by frame: pasted minus clean is split into one luma
 * plane and two half-size colour planes, each is quantised in 4x4 blocks, and the result is added
 * back onto the clean pixels. Blocks are aligned to the frame and not to the crop, so the crop's
 * position has to be passed in correctly.
 */
#include "tune/codec_stand_in.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "tune/tune_samples.h"

namespace vanisk::tune {

namespace {

// The three weights sum to 1, so a change equal in all channels is pure luma and leaves both
// colour differences at zero, up to rounding.
constexpr double kRedWeight = 0.299;
constexpr double kGreenWeight = 0.587;
constexpr double kBlueWeight = 0.114;
// Rounding towards zero by this much more than half a step, as encoders
// do to spend fewer bits: small coefficients go.
constexpr double kRoundingOffset = 1.0 / 3.0;

// Returns a signed int so that subtracting two channels can go negative; in uint32_t the
// difference would wrap.
int channelOf(uint32_t pixel, int shift) { return static_cast<int>((pixel >> shift) & 0xffu); }

// Clamping comes before rounding, so overshoot from the quantiser saturates at 0 or 255 and cannot
// spill into the neighbouring byte when the pixel is packed.
int roundedLevel(double value) { return static_cast<int>(std::lround(std::clamp(value, 0.0, 255.0))); }

// Index of a pixel's block: blocks of `size` from the frame's multiples of
// `size`, the crop starting at `phase` (0 .. size − 1) inside its first.
int blockIndex(int position, int phase, int size) { return (position + phase) / size; }

// A plane of samples with a frame-grid phase, in 4x4 blocks through the
// orthonormal Walsh-Hadamard transform, each coefficient quantised.
struct Plane {
    // Both sizes are kept multiples of 4, because quantiseBlocks only visits whole blocks and
    // would leave a remainder unquantised.
    int width = 0;  // samples, including those outside the crop (zeros)
    int height = 0;
    std::vector<double> samples;
    double& at(int x, int y) { return samples[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + x]; }
};

// The 4-point Walsh-Hadamard transform scaled by 1/2: orthonormal, its own
// inverse, exact in binary arithmetic.
void hadamard4(double v[4]) {
    // Sums and differences of pairs, then of those pairs: {4, 0, 0, 0} becomes {2, 2, 2, 2}, and a
    // second pass gives {4, 0, 0, 0} again. That is why quantiseBlocks calls the same function in
    // both directions.
    const double a = v[0] + v[1];
    const double b = v[0] - v[1];
    const double c = v[2] + v[3];
    const double d = v[2] - v[3];
    v[0] = (a + c) / 2;
    v[1] = (a - c) / 2;
    v[2] = (b - d) / 2;
    v[3] = (b + d) / 2;
}

// Works on the magnitude and restores the sign, so both signs shrink alike. A level is reached
// only from two thirds of the way up: with step 6, 5 gives floor(0.83 + 0.33) = 1 and becomes 6,
// while 9 gives floor(1.5 + 0.33) = 1 and also becomes 6. The step must be above 0.
double quantised(double coefficient, double step) {
    const double magnitude = std::floor(std::fabs(coefficient) / step + kRoundingOffset) * step;
    return coefficient < 0 ? -magnitude : magnitude;
}

// Transforms rows, then columns, quantises, and undoes columns, then rows, in place. A flat
// block's value ends up fourfold in its first coefficient: with step 8, a flat 1 gives 4 and
// vanishes, while a flat 2 gives 8 and survives. A step of 0 or less leaves the plane untouched,
// which also keeps the division in quantised valid.
void quantiseBlocks(Plane& plane, double step) {
    if (step <= 0) return;
    for (int top = 0; top + 4 <= plane.height; top += 4) {
        for (int left = 0; left + 4 <= plane.width; left += 4) {
            double block[4][4];
            bool any = false;
            for (int y = 0; y < 4; ++y) {
                for (int x = 0; x < 4; ++x) {
                    block[y][x] = plane.at(left + x, top + y);
                    any = any || block[y][x] != 0;
                }
            }
            // An all-zero block would come back as zeros, so skipping it only saves work; much of
            // a plane can be zero where the paste changed nothing.
            if (!any) continue;
            for (auto& line : block) hadamard4(line);
            for (int x = 0; x < 4; ++x) {
                double column[4] = {block[0][x], block[1][x], block[2][x], block[3][x]};
                hadamard4(column);
                for (int y = 0; y < 4; ++y) block[y][x] = quantised(column[y], step);
            }
            for (int x = 0; x < 4; ++x) {
                double column[4] = {block[0][x], block[1][x], block[2][x], block[3][x]};
                hadamard4(column);
                for (int y = 0; y < 4; ++y) block[y][x] = column[y];
            }
            for (int y = 0; y < 4; ++y) {
                hadamard4(block[y]);
                for (int x = 0; x < 4; ++x) plane.at(left + x, top + y) = block[y][x];
            }
        }
    }
}

}  // namespace

// Adds up squared deviations inside blocks and squared steps between horizontal neighbours, over
// all places, runs and frames, and divides once at the end. For independent noise of variance v,
// one colour difference gives about 3v inside a block and 4 · (v/4 + v/4) = 2v per step, a ratio
// near 1.5.
double colourBlockRatio(const TuneSamples& samples) {
    double within = 0;
    double between = 0;
    for (std::size_t p = 0; p < samples.places.size(); ++p) {
        const PixelRect& place = samples.places[p];
        // An odd place.x means the crop's first column is the right half of a block, so whole
        // blocks start at column 1; blocks cut by the crop's edge are left out.
        const int left = place.x % 2;  // the first whole block's column in the crop
        const int top = place.y % 2;
        for (const CropRun& run : samples.placeRuns[p]) {
            for (int f = 0; f < run.frameCount; ++f) {
                const uint32_t* frame = run.frame(f);
                double previous[2] = {0, 0};
                for (int y = top; y + 1 < run.height; y += 2) {
                    bool first = true;
                    for (int x = left; x + 1 < run.width; x += 2) {
                        double blue[4];
                        double red[4];
                        double mean[2] = {0, 0};
                        for (int i = 0; i < 4; ++i) {
                            const uint32_t pixel = frame[static_cast<std::size_t>(y + i / 2) *
                                                             static_cast<std::size_t>(run.width) +
                                                         static_cast<std::size_t>(x + i % 2)];
                            const double r = channelOf(pixel, 16);
                            const double g = channelOf(pixel, 8);
                            const double b = channelOf(pixel, 0);
                            const double l = kRedWeight * r + kGreenWeight * g + kBlueWeight * b;
                            blue[i] = b - l;
                            red[i] = r - l;
                            mean[0] += blue[i] / 4;
                            mean[1] += red[i] / 4;
                        }
                        for (int i = 0; i < 4; ++i) {
                            within += (blue[i] - mean[0]) * (blue[i] - mean[0]) + (red[i] - mean[1]) * (red[i] - mean[1]);
                        }
                        // Four pixels' deviations against one step between
                        // neighbouring blocks' means: per sample alike.
                        if (!first) {
                            between += 4 * ((mean[0] - previous[0]) * (mean[0] - previous[0]) +
                                            (mean[1] - previous[1]) * (mean[1] - previous[1]));
                        }
                        // Carried along one row of blocks only: `first` is set again for each row,
                        // so a row's last block is never compared with the next row's first.
                        previous[0] = mean[0];
                        previous[1] = mean[1];
                        first = false;
                    }
                }
            }
        }
    }
    // No step between blocks, including no samples at all, returns 0 and avoids dividing by zero.
    return between <= 0 ? 0 : within / between;
}

// Rewrites `pasted` in place. `clean` must match it in size and frame count, and `column` and
// `row` must not be negative, or the phases would index before the planes.
void degradePastedLikeCodec(const CropRun& clean, int column, int row, double quantiserStep, CropRun& pasted) {
    const int width = pasted.width;
    const int height = pasted.height;
    // Luma blocks of 4 pixels; colour samples of 2x2 pixels in blocks of 4
    // samples, 8 pixels.
    const int lumaPhaseX = column % 4;
    const int lumaPhaseY = row % 4;
    // The phase counts pixels within an 8-pixel block, so halving position plus phase gives the
    // sample: at phase 5, crop column 0 falls in sample 2 and column 1 in sample 3.
    const int chromaPhaseX = column % 8;
    const int chromaPhaseY = row % 8;
    Plane luma;
    luma.width = (width + lumaPhaseX + 3) / 4 * 4;
    luma.height = (height + lumaPhaseY + 3) / 4 * 4;
    Plane blue;
    // Rounds up to whole 8-pixel blocks of 4 samples each: width 10 at phase 5 spans 15 pixels,
    // hence 2 blocks and 8 samples.
    blue.width = (width + chromaPhaseX + 7) / 8 * 4;
    blue.height = (height + chromaPhaseY + 7) / 8 * 4;
    Plane red = blue;
    for (int f = 0; f < pasted.frameCount; ++f) {
        uint32_t* out = pasted.frame(f);
        const uint32_t* truth = clean.frame(f);
        luma.samples.assign(static_cast<std::size_t>(luma.width) * static_cast<std::size_t>(luma.height), 0.0);
        // The colour planes are summed into with +=, so they must start each frame at zero.
        blue.samples.assign(static_cast<std::size_t>(blue.width) * static_cast<std::size_t>(blue.height), 0.0);
        red.samples.assign(blue.samples.size(), 0.0);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const std::size_t k = static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + x;
                const double r = channelOf(out[k], 16) - channelOf(truth[k], 16);
                const double g = channelOf(out[k], 8) - channelOf(truth[k], 8);
                const double b = channelOf(out[k], 0) - channelOf(truth[k], 0);
                const double l = kRedWeight * r + kGreenWeight * g + kBlueWeight * b;
                luma.at(x + lumaPhaseX, y + lumaPhaseY) = l;
                const int sx = blockIndex(x, chromaPhaseX, 2);
                const int sy = blockIndex(y, chromaPhaseY, 2);
                // Always a quarter per pixel, even when the crop holds fewer than four of the
                // block's pixels; the absent ones count as zero.
                blue.at(sx, sy) += (b - l) / 4;
                red.at(sx, sy) += (r - l) / 4;
            }
        }
        quantiseBlocks(luma, quantiserStep);
        quantiseBlocks(blue, quantiserStep);
        quantiseBlocks(red, quantiserStep);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const std::size_t k = static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + x;
                const double l = luma.at(x + lumaPhaseX, y + lumaPhaseY);
                const int sx = blockIndex(x, chromaPhaseX, 2);
                const int sy = blockIndex(y, chromaPhaseY, 2);
                const double r = l + red.at(sx, sy);
                const double b = l + blue.at(sx, sy);
                // Green is solved from the luma equation, so the weighted sum of the three changes
                // is again l before rounding and clamping.
                const double g = (l - kRedWeight * r - kBlueWeight * b) / kGreenWeight;
                const uint32_t base = truth[k];
                out[k] = (out[k] & 0xff000000u) |
                         static_cast<uint32_t>(roundedLevel(channelOf(base, 16) + r)) << 16 |
                         static_cast<uint32_t>(roundedLevel(channelOf(base, 8) + g)) << 8 |
                         static_cast<uint32_t>(roundedLevel(channelOf(base, 0) + b));
            }
        }
    }
}

}  // namespace vanisk::tune
