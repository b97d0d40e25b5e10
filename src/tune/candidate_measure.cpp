/*
 * Scores candidate settings by running them over the pasted sequences on worker threads, and keeps
 * each result so that no setting is run twice. A batch is first filtered against the stored
 * results, then cut to the budget. Workers claim jobs from an atomic counter and write to separate
 * slots, which are combined once runOnThreads returns. Calls to measure must not overlap, as they
 * share the output buffers and the stored results.
 */
#include "tune/candidate_measure.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>

#include "tune/worker_threads.h"

namespace vanisk::tune {

CandidateMeasurer::CandidateMeasurer(const std::vector<CropRun>& pasted, const std::vector<CropRun>& clean,
                                     const Evaluator& evaluate, int threads, double flickerWeight, int budget,
                                     Clock::time_point deadline)
    : pasted_(pasted),
      clean_(clean),
      evaluate_(evaluate),
      threads_(threads < 1 ? 1 : threads),
      flickerWeight_(flickerWeight),
      budget_(budget),
      deadline_(deadline),
      outputs_(static_cast<std::size_t>(threads_)) {}

CandidateMeasurer::Key CandidateMeasurer::keyOf(const TuneSettings& settings) {
    return withoutInertSettings(settings).values;
}

// The pointer leads into measured_, so a later measure call that appends a candidate may
// invalidate it.
const MeasuredCandidate* CandidateMeasurer::find(const TuneSettings& settings) const {
    const auto found = index_.find(keyOf(settings));
    return found == index_.end() ? nullptr : &measured_[found->second];
}

bool CandidateMeasurer::measure(const std::vector<TuneSettings>& batch, bool mustFinish) {
    std::vector<TuneSettings> fresh;
    std::map<Key, bool> seen;
    for (const TuneSettings& settings : batch) {
        const Key key = keyOf(settings);
        if (index_.count(key) != 0 || seen.count(key) != 0) continue;
        seen[key] = true;
        fresh.push_back(withoutInertSettings(settings));
    }
    if (!mustFinish) {
        // With a budget of 10 and 8 measured, only the first 2 fresh settings stay. Runs with
        // mustFinish can take measured_ past the budget; without the clamp to 0, the negative
        // difference would become a huge unsigned count.
        const std::size_t left = static_cast<std::size_t>(std::max(0, budget_ - static_cast<int>(measured_.size())));
        if (fresh.size() > left) fresh.resize(left);
    }
    if (fresh.empty()) return true;

    const std::size_t sequences = pasted_.size();
    const std::size_t jobs = fresh.size() * sequences;
    std::vector<RunScore> scores(jobs);
    // Char rather than bool: vector<bool> packs its flags into shared words, so workers setting
    // neighbouring flags would race.
    std::vector<char> done(jobs, 0);
    std::atomic<std::size_t> nextJob{0};
    std::atomic<bool> stop{false};
    std::exception_ptr failure;
    WorkerLock failureLock;
    WorkerLock reportLock;
    std::size_t jobsDone = 0;

    auto work = [&](std::size_t worker) {
        CropRun& output = outputs_[worker];
        for (;;) {
            if (stop.load()) return;
            // The deadline is tested only before a job is claimed, so a job under way runs to its
            // end.
            if (!mustFinish && Clock::now() >= deadline_) return;
            const std::size_t job = nextJob.fetch_add(1);
            if (job >= jobs) return;
            // With 3 sequences, job 7 is candidate 2 on sequence 1.
            const std::size_t candidate = job / sequences;
            const std::size_t sequence = job % sequences;
            try {
                output.resizeLike(pasted_[sequence]);
                evaluate_(fresh[candidate], pasted_[sequence], output);
                scores[job] = scoreRun(output, clean_[sequence]);
                done[job] = 1;
                if (report_) {
                    const std::lock_guard<WorkerLock> reporting(reportLock);
                    ++jobsDone;
                    report_(static_cast<int>(measured_.size() + jobsDone / sequences));
                }
            } catch (...) {
                const std::lock_guard<WorkerLock> failing(failureLock);
                if (!failure) failure = std::current_exception();
                stop.store(true);
                return;
            }
        }
    };
    runOnThreads(static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(threads_), jobs)), work);
    // Rethrown before anything is stored, so a failure discards the whole batch, finished
    // candidates included.
    if (failure) std::rethrow_exception(failure);

    bool complete = true;
    for (std::size_t candidate = 0; candidate < fresh.size(); ++candidate) {
        RunScore total;
        double psnrSum = 0;
        bool whole = true;
        for (std::size_t sequence = 0; sequence < sequences; ++sequence) {
            const std::size_t job = candidate * sequences + sequence;
            whole = whole && done[job] != 0;
            total.add(scores[job]);
            psnrSum += psnrOf(scores[job]);
        }
        // A candidate missing even one sequence is dropped, as its mean would not compare with the
        // others.
        if (!whole) {
            complete = false;
            continue;
        }
        MeasuredCandidate measured;
        measured.settings = fresh[candidate];
        measured.measurement = Measurement{psnrSum / static_cast<double>(sequences), flickerOf(total)};
        measured.objective = measured.measurement.psnr - flickerWeight_ * measured.measurement.flicker;
        // The index is taken before the append, when size() is still the new element's position.
        index_[keyOf(measured.settings)] = measured_.size();
        measured_.push_back(measured);
    }
    return complete;
}

}  // namespace vanisk::tune
