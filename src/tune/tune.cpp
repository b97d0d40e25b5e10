#include "tune/tune.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "tune/candidate_measure.h"
#include "tune/codec_stand_in.h"
#include "tune/logo_paste.h"
#include "tune/worker_threads.h"

namespace vanisk::tune {

namespace {

// The coarse stage: the strength decides between two ways of working
// (correcting the logo's colours or rebuilding what it covers), and the
// rectangle blur helps one and hurts the other, so these are tried first.
constexpr int32_t kCoarseStrengths[] = {0, 64, 128, 192, 224, 255};
constexpr int32_t kCoarseRectangleBlurs[] = {0, 10};

// The fine stage: a pattern search from the best coarse candidate. Each
// round tries every setting one step up and down and moves to the best of
// them, doubling the step of the setting that moved; a round that finds
// nothing better halves the steps, down to the last, finest ones (each
// setting's steps are its row's in the settings table).
constexpr int kMaxRounds = 80;
// A move must gain more than this (dB): smaller gains are within what the
// sampled frames can tell apart, and chasing them costs rounds.
constexpr double kGainNeeded = 0.02;

// The codec stand-in's quantiser leaves twice the noise measured in the
// decoded picture where the logo has detail: that noise is what the codec
// kept, not what it took away, and at this ratio the places judged the
// strengths as the real logo's area did for x264 at crf 21 in the quality
// benchmark (at 1 they still favoured too strong a correction).
constexpr double kQuantiserNoiseRatio = 2.0;

uint64_t sequenceSeed(uint64_t seed, std::size_t place, std::size_t run) {
    return seed * 0x9e3779b97f4a7c15ull + (static_cast<uint64_t>(place) << 32) + static_cast<uint64_t>(run);
}

bool isActive(std::size_t setting, const TuneSettings& centre) {
    // At full strength only the settings that do not rebuild act.
    return centre[kAlpha] < kFullStrength || !kSearchedRows[setting]->tune.rebuildOnly;
}

const MeasuredCandidate* bestOf(const CandidateMeasurer& measurer) {
    const MeasuredCandidate* best = nullptr;
    for (const MeasuredCandidate& candidate : measurer.all()) {
        if (best == nullptr || candidate.objective > best->objective + kGainNeeded) best = &candidate;
    }
    return best;
}

// Over a near-opaque logo, correction divides the codec's error (and any
// error of the set) by 1 − α, nearly nothing: the pastes, which carry only a
// stand-in for that error, flatter it. A strength above kOpaqueStrengthLimit
// is taken for such a logo only when it beats the best weaker one clearly.
constexpr double kNearOpaque = 0.9;
constexpr int32_t kOpaqueStrengthLimit = 128;
constexpr double kClearWin = 1.0;  // dB

// The mean opacity over the masked pixels and channels; 0 without a mask.
double meanMaskedOpacity(const LogoModel& logo) {
    double sum = 0;
    std::size_t count = 0;
    for (std::size_t k = 0; k < logo.mask.size(); ++k) {
        if (logo.mask[k] == 0) continue;
        for (std::size_t c = 0; c < 3; ++c) sum += logo.opacity[k * 3 + c];
        count += 3;
    }
    return count == 0 ? 0 : sum / static_cast<double>(count);
}

std::string formatNote(const char* format, double a, double b) {
    char text[320];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

// A quantiser step q leaves an error of q/√12 in a detailed block.
double quantiserStepFor(const CodecNoise& noise) { return kQuantiserNoiseRatio * std::sqrt(12.0) * noise.sigma[1]; }

// A clip whose colour is whole was not through such a codec (or came out of
// it losslessly): nothing to stand in for.
bool colourWasHalved(const TuneSamples& samples) { return colourBlockRatio(samples) < kHalvedColourRatio; }

}  // namespace

CropRun pastedLikeTheLogo(const TuneSamples& samples, const TuneOptions& options, const CodecNoise& noise,
                          const CropRun& truth, std::size_t place, std::size_t run) {
    CropRun sequence = truth;
    pasteLogo(samples.logo, sequence);
    if (options.degrade) {
        options.degrade(sequence, place, run);
    } else {
        const PixelRect& at = samples.places[place];
        if (colourWasHalved(samples)) degradePastedLikeCodec(truth, at.x, at.y, quantiserStepFor(noise), sequence);
        addCodecNoise(samples.logo, noise, sequenceSeed(options.seed, place, run), sequence);
    }
    return sequence;
}

PasteStream::PasteStream(const TuneSamples& samples, const TuneOptions& options, const CodecNoise& noise,
                         std::size_t place, std::size_t run)
    : samples_(samples),
      options_(options),
      place_(place),
      run_(run),
      quantiserStep_(quantiserStepFor(noise)),
      halvedColour_(colourWasHalved(samples)),
      noise_(samples.logo, noise, sequenceSeed(options.seed, place, run)) {
    truth_.width = samples.places[place].width;
    truth_.height = samples.places[place].height;
    truth_.frameCount = 1;
    truth_.pixels.resize(truth_.framePixels());
    pasted_.resizeLike(truth_);
}

const CropRun& PasteStream::paste(const uint32_t* truth, int64_t number) {
    std::copy(truth, truth + truth_.framePixels(), truth_.pixels.begin());
    truth_.firstFrame = number;
    pasted_.firstFrame = number;
    pasted_.pixels = truth_.pixels;
    pasteLogo(samples_.logo, pasted_);
    if (options_.degrade) {
        options_.degrade(pasted_, place_, run_);
    } else {
        const PixelRect& at = samples_.places[place_];
        if (halvedColour_) degradePastedLikeCodec(truth_, at.x, at.y, quantiserStep_, pasted_);
        noise_.addTo(pasted_.frame(0));
    }
    return pasted_;
}

namespace {

// The places' sequences with the logo pasted and degraded as the clip's
// codec degraded the real one, and the same without the logo. One sequence
// per place, its runs one after another: the filter then meets each run with
// the fill of the one before, much as it meets a stretch of the clip with
// the fill of an earlier scene.
struct PastedSequences {
    std::vector<CropRun> pasted;
    std::vector<CropRun> clean;
};

PastedSequences pasteSequences(const TuneSamples& samples, const TuneOptions& options, const CodecNoise& noise) {
    PastedSequences sequences;
    sequences.pasted.resize(samples.places.size());
    sequences.clean.resize(samples.places.size());
    for (std::size_t p = 0; p < samples.places.size(); ++p) {
        for (std::size_t r = 0; r < samples.placeRuns[p].size(); ++r) {
            const CropRun& truth = samples.placeRuns[p][r];
            sequences.pasted[p].appendRun(pastedLikeTheLogo(samples, options, noise, truth, p, r));
            sequences.clean[p].appendRun(truth);
        }
    }
    return sequences;
}

// The coarse stage: every pairing of the coarse strengths and rectangle
// blurs, the other settings at their built-in values. False: the cap
// stopped it.
bool measureCoarse(CandidateMeasurer& measurer) {
    std::vector<TuneSettings> coarse;
    for (int32_t alpha : kCoarseStrengths) {
        for (int32_t bb : kCoarseRectangleBlurs) {
            TuneSettings settings = kBuiltInSettings;
            settings[kAlpha] = alpha;
            settings[kRectangleBlur] = bb;
            coarse.push_back(settings);
        }
    }
    return measurer.measure(coarse);
}

// The fine stage, a pattern search from `start`, until its steps are the
// finest, the budget is spent or the cap stops it. Returns the rounds it
// took.
int searchFine(CandidateMeasurer& measurer, const TuneSettings& start, bool& inTime) {
    int rounds = 0;
    TuneSettings centre = start;
    std::array<int32_t, kSearchedCount> steps;
    for (std::size_t k = 0; k < kSearchedCount; ++k) steps[k] = kSearchedRows[k]->tune.firstStep;
    while (inTime && !measurer.budgetSpent() && rounds < kMaxRounds) {
        std::vector<TuneSettings> moves;
        for (std::size_t k = 0; k < kSearchedCount; ++k) {
            if (!isActive(k, centre)) continue;
            for (int32_t direction : {-1, 1}) {
                TuneSettings move = centre;
                move[k] = std::clamp(centre[k] + direction * steps[k], 0, kSearchedRows[k]->tune.maximum);
                if (move[k] != centre[k]) moves.push_back(move);
            }
        }
        inTime = measurer.measure(moves);
        ++rounds;
        const MeasuredCandidate* here = measurer.find(centre);
        const MeasuredCandidate* best = here;
        for (const TuneSettings& move : moves) {
            const MeasuredCandidate* candidate = measurer.find(move);
            if (candidate != nullptr && candidate->objective > best->objective + kGainNeeded) best = candidate;
        }
        if (best != here) {
            // A setting that moved well may have further to go: its step grows.
            for (std::size_t k = 0; k < kSearchedCount; ++k) {
                if (best->settings[k] != centre[k]) steps[k] = std::min(2 * steps[k], 2 * kSearchedRows[k]->tune.firstStep);
            }
            centre = best->settings;
            continue;
        }
        bool finest = true;
        for (std::size_t k = 0; k < kSearchedCount; ++k) {
            const int32_t last = kSearchedRows[k]->tune.lastStep;
            finest = finest && steps[k] <= last;
            steps[k] = std::max(last, steps[k] / 2);
        }
        if (finest) break;
    }
    return rounds;
}

// Where the fine search starts: the best measured so far, then the best
// coarse candidate of each other rectangle blur, the better first, each
// searched with what the searches before it left of the budget. The blurs
// lead to neighbourhoods of their own, and a pattern search stays in the
// one it starts in: on a red logo over real footage the coarse leader
// (strength 192, blur 10) led the best unblurred candidate (strength 64) by
// 0.37 dB on the pastes, yet its search ended 0.72 dB below where the
// unblurred one's reached, and 1.3 dB below it at the real logo.
std::vector<TuneSettings> fineStarts(const CandidateMeasurer& measurer) {
    const TuneSettings first = bestOf(measurer)->settings;
    std::vector<const MeasuredCandidate*> others;
    for (int32_t bb : kCoarseRectangleBlurs) {
        if (bb == first[kRectangleBlur]) continue;
        const MeasuredCandidate* best = nullptr;
        for (int32_t alpha : kCoarseStrengths) {
            TuneSettings settings = kBuiltInSettings;
            settings[kAlpha] = alpha;
            settings[kRectangleBlur] = bb;
            const MeasuredCandidate* candidate = measurer.find(settings);
            if (candidate != nullptr && (best == nullptr || candidate->objective > best->objective + kGainNeeded))
                best = candidate;
        }
        if (best != nullptr) others.push_back(best);
    }
    std::stable_sort(others.begin(), others.end(), [](const MeasuredCandidate* a, const MeasuredCandidate* b) {
        return a->objective > b->objective;
    });
    std::vector<TuneSettings> starts{first};
    for (const MeasuredCandidate* start : others) starts.push_back(start->settings);
    return starts;
}

// The best measured that measures no worse than the defaults (the defaults
// themselves qualify), held back from a strong correction of a nearly
// opaque logo that does not win clearly.
const MeasuredCandidate* chooseMeasured(const CandidateMeasurer& measurer, const LogoModel& logo,
                                        std::vector<std::string>& notes) {
    const MeasuredCandidate* defaults = measurer.find(kBuiltInSettings);
    const MeasuredCandidate* chosen = defaults;
    for (const MeasuredCandidate& candidate : measurer.all()) {
        if (candidate.measurement.psnr < defaults->measurement.psnr) continue;
        if (candidate.objective > chosen->objective + kGainNeeded) chosen = &candidate;
    }
    if (meanMaskedOpacity(logo) < kNearOpaque || chosen->settings[kAlpha] <= kOpaqueStrengthLimit) return chosen;
    const MeasuredCandidate* weaker = nullptr;
    for (const MeasuredCandidate& candidate : measurer.all()) {
        if (candidate.settings[kAlpha] > kOpaqueStrengthLimit) continue;
        if (candidate.measurement.psnr < defaults->measurement.psnr) continue;
        if (weaker == nullptr || candidate.objective > weaker->objective + kGainNeeded) weaker = &candidate;
    }
    if (weaker == nullptr || chosen->objective >= weaker->objective + kClearWin) return chosen;
    notes.push_back(formatNote("the logo is nearly opaque (mean opacity %.2f): a strength of at most "
                               "128 was chosen over a stronger one that measured only %.2f dB better "
                               "beside the logo",
                               meanMaskedOpacity(logo), chosen->measurement.psnr - weaker->measurement.psnr));
    return weaker;
}

// Tells options.progress of each finished measurement. The measured list
// only grows between batches, while no job runs: reading it from a job is
// safe.
void reportProgress(CandidateMeasurer& measurer, const TuneOptions& options,
                    CandidateMeasurer::Clock::time_point started) {
    measurer.onProgress([&measurer, &options, started](int settingsMeasured) {
        TuneProgress progress;
        progress.settingsMeasured = settingsMeasured;
        // The defaults and the proposal are measured whatever the budget.
        progress.budget = std::max(options.budget, 2);
        for (const MeasuredCandidate& candidate : measurer.all())
            progress.bestPsnr = std::max(progress.bestPsnr, candidate.measurement.psnr);
        progress.elapsedSeconds = std::chrono::duration<double>(CandidateMeasurer::Clock::now() - started).count();
        options.progress(progress);
    });
}

}  // namespace

TuneResult tuneSettings(const TuneSamples& samples, const Evaluator& evaluate, const TuneOptions& options) {
    const auto started = CandidateMeasurer::Clock::now();
    TuneResult result;
    result.chosen = options.proposal;
    result.places = samples.places;
    if (samples.places.empty()) {
        result.notes.push_back("no room to paste the logo beside itself in a " + std::to_string(samples.frameWidth) +
                               "x" + std::to_string(samples.frameHeight) +
                               " frame: the settings are the rule-based proposal, unmeasured");
        return result;
    }
    if (samples.logoRuns.empty()) {
        result.notes.push_back("no frames were sampled: the settings are the rule-based proposal, unmeasured");
        return result;
    }

    result.noise = estimateCodecNoise(samples);
    const PastedSequences sequences = pasteSequences(samples, options, result.noise);
    for (const CropRun& run : samples.placeRuns[0]) result.scoredFrames += run.frameCount - 1;

    const int threads = options.threads > 0 ? options.threads : availableThreads();
    const auto deadline = started + std::chrono::duration_cast<CandidateMeasurer::Clock::duration>(
                                        std::chrono::duration<double>(options.seconds));
    CandidateMeasurer measurer(sequences.pasted, sequences.clean, evaluate, threads, options.flickerWeight,
                               options.budget, deadline);
    if (options.progress) reportProgress(measurer, options, started);

    // The defaults and the proposal are always measured, whatever the budget
    // and the cap.
    measurer.measure({kBuiltInSettings, options.proposal}, true);
    bool inTime = measureCoarse(measurer);
    for (const TuneSettings& start : fineStarts(measurer)) {
        if (!inTime || measurer.budgetSpent()) break;
        result.rounds += searchFine(measurer, start, inTime);
    }
    result.stoppedByTime = !inTime;
    result.budgetSpent = measurer.budgetSpent();

    const MeasuredCandidate* chosen = chooseMeasured(measurer, samples.logo, result.notes);
    result.measured = true;
    result.chosen = chosen->settings;
    result.chosenScore = chosen->measurement;
    result.defaultsScore = measurer.find(kBuiltInSettings)->measurement;
    result.proposalScore = measurer.find(options.proposal)->measurement;
    result.candidates = static_cast<int>(measurer.all().size());
    result.seconds = std::chrono::duration<double>(CandidateMeasurer::Clock::now() - started).count();
    if (result.stoppedByTime) {
        result.notes.push_back(formatNote("the search ran into the time cap of %g s after %.0f settings, before "
                                          "its budget: the settings depend on this machine's speed (a longer "
                                          "--tune-seconds gives the ones every machine finds)",
                                          options.seconds, result.candidates));
    }
    return result;
}

}  // namespace vanisk::tune
