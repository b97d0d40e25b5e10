/*
 * Sums the squared differences between filtered and clean frames, and turns the sums into decibels
 * and a flicker level. A whole sequence and a frame-at-a-time feed go through the same two
 * per-frame helpers, so both skip the same leading frames. Sums and sample counts stay separate
 * until the end, so scores can be added together before psnrOf or flickerOf divides.
 */
#include "tune/run_score.h"

#include "tune/portable_log.h"

#include <algorithm>
#include <cmath>

namespace vanisk::tune {

namespace {

// Channel 0 is bits 16 to 23 and channel 2 the lowest byte: 0x00102030 gives 16, 32, 48. The top
// byte is never scored.
int channelOf(uint32_t pixel, int channel) { return static_cast<int>((pixel >> (16 - 8 * channel)) & 0xffu); }

// A perfect result would be infinitely good; a finite ceiling keeps sums
// and comparisons plain.
constexpr double kPerfectPsnr = 100.0;

constexpr double kLn10 = 2.30258509299404568402;

// A scored frame's squared error.
void addError(RunScore& score, const uint32_t* out, const uint32_t* truth, std::size_t pixels) {
    int64_t squares = 0;
    for (std::size_t k = 0; k < pixels; ++k) {
        for (int c = 0; c < 3; ++c) {
            const int difference = channelOf(out[k], c) - channelOf(truth[k], c);
            squares += difference * difference;
        }
    }
    score.squaredError += static_cast<double>(squares);
    score.samples += pixels * 3;
}

// The flicker a scored frame adds to the change from the frame before.
void addFlicker(RunScore& score, const uint32_t* out, const uint32_t* truth, const uint32_t* outBefore,
                const uint32_t* truthBefore, std::size_t pixels) {
    int64_t flicker = 0;
    for (std::size_t k = 0; k < pixels; ++k) {
        for (int c = 0; c < 3; ++c) {
            // An offset that stays constant cancels: output going 12 to 15 over truth going 10 to
            // 13 adds 0.
            const int added = (channelOf(out[k], c) - channelOf(outBefore[k], c)) -
                              (channelOf(truth[k], c) - channelOf(truthBefore[k], c));
            flicker += added * added;
        }
    }
    score.flickerError += static_cast<double>(flicker);
    score.flickerSamples += pixels * 3;
}

}  // namespace

RunScore scoreRun(const CropRun& filtered, const CropRun& clean) {
    RunScore score;
    const std::size_t pixels = clean.framePixels();
    for (int f = 0; f < clean.frameCount; ++f) {
        if (clean.startsRun(f)) continue;
        addError(score, filtered.frame(f), clean.frame(f), pixels);
        // A run of n frames thus gives n - 1 error frames but only n - 2 flicker frames.
        if (clean.startsRun(f - 1)) continue;
        addFlicker(score, filtered.frame(f), clean.frame(f), filtered.frame(f - 1), clean.frame(f - 1), pixels);
    }
    return score;
}

RunScorer::RunScorer(std::size_t framePixels) : filteredBefore_(framePixels), cleanBefore_(framePixels) {}

void RunScorer::add(const uint32_t* filtered, const uint32_t* clean) {
    const std::size_t pixels = cleanBefore_.size();
    // These two thresholds mirror scoreRun's two skips.
    if (frames_ > 0) addError(score_, filtered, clean, pixels);
    if (frames_ > 1) addFlicker(score_, filtered, clean, filteredBefore_.data(), cleanBefore_.data(), pixels);
    std::copy(filtered, filtered + pixels, filteredBefore_.begin());
    std::copy(clean, clean + pixels, cleanBefore_.begin());
    ++frames_;
}

double psnrOf(const RunScore& score) {
    // Also keeps the division below from a zero divisor.
    if (score.samples == 0 || score.squaredError <= 0) return kPerfectPsnr;
    const double meanSquare = score.squaredError / static_cast<double>(score.samples);
    // Dividing by ln 10 makes the logarithm decimal: a mean square of 1 gives about 48.13 dB.
    return std::fmin(kPerfectPsnr, 10.0 * portableLog(255.0 * 255.0 / meanSquare) / kLn10);
}

double flickerOf(const RunScore& score) {
    if (score.flickerSamples == 0) return 0;
    return std::sqrt(score.flickerError / static_cast<double>(score.flickerSamples));
}

}  // namespace vanisk::tune
