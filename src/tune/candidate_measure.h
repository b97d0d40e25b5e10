// Measuring candidate settings: every candidate runs over every pasted
// sequence (one per place), the (candidate, sequence) jobs spread over
// threads, the scores summed in a fixed order so that the figures never
// depend on the threads. A candidate's PSNR is the mean of the places' own:
// pooling their errors would let one place whose picture no rebuilding can
// follow (a fractal's edge) decide for all the others.
#pragma once

#include <array>
#include <chrono>
#include <functional>
#include <map>
#include <vector>

#include "tune/run_score.h"
#include "tune/tune.h"

namespace vanisk::tune {

struct MeasuredCandidate {
    TuneSettings settings;
    Measurement measurement;
    double objective = 0;
};

class CandidateMeasurer {
public:
    using Clock = std::chrono::steady_clock;

    // `pasted` and `clean` pair up sequence by sequence. At most `budget`
    // candidates are measured, besides those that must be.
    CandidateMeasurer(const std::vector<CropRun>& pasted, const std::vector<CropRun>& clean, const Evaluator& evaluate,
                      int threads, double flickerWeight, int budget, Clock::time_point deadline);

    // Measures those of the settings not measured before, in the batch's
    // order as far as the budget goes: which ones does not depend on the
    // threads or the time. Returns false when the deadline stopped it; the
    // candidates it cut stay unmeasured. With `mustFinish`, the budget and
    // the deadline are ignored.
    bool measure(const std::vector<TuneSettings>& batch, bool mustFinish = false);
    bool budgetSpent() const { return static_cast<int>(measured_.size()) >= budget_; }

    // Called, one call at a time, as each (candidate, sequence) job
    // finishes, with the whole candidates measured so far (the finished
    // jobs of the batch counted in candidates' worth).
    void onProgress(std::function<void(int settingsMeasured)> report) { report_ = std::move(report); }

    // The measured candidate with these settings (inert ones aside), or null.
    const MeasuredCandidate* find(const TuneSettings& settings) const;
    // Every measured candidate, in the order measured.
    const std::vector<MeasuredCandidate>& all() const { return measured_; }

private:
    using Key = std::array<int32_t, kSearchedCount>;
    static Key keyOf(const TuneSettings& settings);

    const std::vector<CropRun>& pasted_;
    const std::vector<CropRun>& clean_;
    const Evaluator& evaluate_;
    int threads_;
    double flickerWeight_;
    int budget_;
    Clock::time_point deadline_;
    std::vector<CropRun> outputs_;  // one per thread
    std::vector<MeasuredCandidate> measured_;
    std::map<Key, std::size_t> index_;
    std::function<void(int)> report_;
};

}  // namespace vanisk::tune
