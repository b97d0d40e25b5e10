// How close a filtered run comes to the clean one: squared error over the
// rectangle's channels, and the added flicker, the squared difference
// between the filtered and the clean frame-to-frame change.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tune/crop_run.h"

namespace vanisk::tune {

struct RunScore {
    double squaredError = 0;
    uint64_t samples = 0;
    double flickerError = 0;
    uint64_t flickerSamples = 0;

    void add(const RunScore& other) {
        squaredError += other.squaredError;
        samples += other.samples;
        flickerError += other.flickerError;
        flickerSamples += other.flickerSamples;
    }
};

// The first frame of each run only leads the filter in and is not scored;
// the flicker is the change from one scored frame to the next in a run.
RunScore scoreRun(const CropRun& filtered, const CropRun& clean);

// The same a frame at a time, for frames of one run handed in order: the
// same sums, holding only the frame before.
class RunScorer {
public:
    explicit RunScorer(std::size_t framePixels);
    // The run's next frame, filtered and clean (the first only leads in).
    void add(const uint32_t* filtered, const uint32_t* clean);
    const RunScore& score() const { return score_; }

private:
    RunScore score_;
    int frames_ = 0;
    std::vector<uint32_t> filteredBefore_;
    std::vector<uint32_t> cleanBefore_;
};

// Peak signal-to-noise ratio of 8-bit levels in dB; 100 for no error.
double psnrOf(const RunScore& score);
// Root mean square of the added frame-to-frame change, in levels.
double flickerOf(const RunScore& score);

}  // namespace vanisk::tune
