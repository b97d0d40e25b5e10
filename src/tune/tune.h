// Settings chosen by measurement. The logo, whose α and L are known, is
// pasted at other places of the clip where the picture is known; the filter
// runs there with candidate settings through the host's evaluator; the
// settings whose result comes closest to the clean picture are proposed,
// with what they and the built-in defaults measure.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tune/codec_noise.h"
#include "tune/crop_run.h"
#include "tune/logo_paste.h"
#include "tune/tune_samples.h"
#include "tune/tune_settings.h"

namespace vanisk::tune {

// Filters `input`, a run of crops of the logo's size with the logo at their
// top-left, with these settings, from a freshly started filter, into
// `output` (already of the input's size). Called from several threads at
// once, each with its own output; it must give the same frames for the same
// input every time (no noise drawn from a shared generator).
using Evaluator = std::function<void(const TuneSettings& settings, const CropRun& input, CropRun& output)>;

// Degrades the pasted crops of a place and run the way the source's codec
// degraded the real logo (a host may re-encode them); the same input must
// give the same frames.
using Degrader = std::function<void(CropRun& pasted, std::size_t place, std::size_t run)>;

struct Measurement {
    double psnr = 0;     // dB, against the clean picture: the mean of the places' PSNRs
    double flicker = 0;  // RMS of the added frame-to-frame change, levels
};

// The tuning's defaults, for every host and its help text.
//
// The sampled runs: eight runs of eight frames, the first of each leading
// in, pasted at up to four places beside the logo.
constexpr int kDefaultRuns = 8;
constexpr int kDefaultRunLength = 8;
constexpr int kDefaultPlaces = 4;
// The search ends, coarse to fine, after at most this many settings: a
// count, not a time, so that the same clip gets the same settings on one
// core or fifteen, idle or loaded. Left alone, the searches from the best
// coarse candidate of the generated test clips end after 89 to 201 settings
// and those of the quality benchmark after 76 to 181; the search from the
// other rectangle blur's best takes what they leave. A 1080p logo of 288x302
// takes about 0.12 s a setting on fifteen cores.
constexpr int kCandidateBudget = 200;
// Only a search that runs far past what its budget takes is stopped by
// time: on one core the budget of that 1080p logo takes about three
// minutes.
constexpr int kDefaultCapSeconds = 600;

// How far the search has come, for a progress line.
struct TuneProgress {
    int settingsMeasured = 0;  // whole settings, over every place
    int budget = 0;            // the settings it measures at most
    double bestPsnr = 0;       // the best measured so far on the places, dB; 0 before the first
    double elapsedSeconds = 0;
};

struct TuneOptions {
    int budget = kCandidateBudget;  // settings measured at most; the defaults and the proposal always are
    // The runaway cap: a search still running after this long stops, with a
    // note (its settings then depend on the machine's speed).
    double seconds = kDefaultCapSeconds;
    int threads = 0;  // 0: one per core; the result is the same on any number
    uint64_t seed = 1;    // of the pasted places' noise
    // Objective: PSNR − flickerWeight × flicker. No choice measures below
    // the built-in defaults' PSNR.
    double flickerWeight = 0.05;
    // The rule-based proposal: measured beside the defaults, and the answer
    // when nothing can be measured.
    TuneSettings proposal = kBuiltInSettings;
    // Empty: for a clip that went through 4:2:0, the codec stand-in
    // (degradePastedLikeCodec), then noise of the measured strength
    // (addCodecNoise).
    Degrader degrade;
    // Told of the search's progress as measurements finish, from the
    // measuring threads one at a time; it must not block for long. Nothing
    // of the result depends on it.
    std::function<void(const TuneProgress&)> progress;
};

struct TuneResult {
    bool measured = false;           // false: `chosen` is the unmeasured proposal
    std::vector<std::string> notes;  // for `note:` lines
    TuneSettings chosen;
    Measurement chosenScore;
    Measurement defaultsScore;  // the built-in defaults on the same places
    Measurement proposalScore;
    std::vector<PixelRect> places;
    int scoredFrames = 0;  // per place
    CodecNoise noise;
    int candidates = 0;  // distinct settings measured
    int rounds = 0;      // of the fine search
    bool budgetSpent = false;    // the search ended at the budget, not by itself
    bool stoppedByTime = false;  // the runaway cap stopped it
    double seconds = 0;
};

TuneResult tuneSettings(const TuneSamples& samples, const Evaluator& evaluate, const TuneOptions& options);

// The logo pasted onto a clean run of crops at one of the places and
// degraded as the clip's codec degraded the real logo (options.degrade, or
// the codec stand-in and noise of the measured strength, seeded by the
// place and the run): what every candidate is measured on.
CropRun pastedLikeTheLogo(const TuneSamples& samples, const TuneOptions& options, const CodecNoise& noise,
                          const CropRun& truth, std::size_t place, std::size_t run);

// The same a frame at a time, for a reader that holds no more of a stretch
// than the frame it is at: frames handed in order come out as the whole
// sequence would (a host's own `degrade` gets each frame as a run of one).
class PasteStream {
public:
    PasteStream(const TuneSamples& samples, const TuneOptions& options, const CodecNoise& noise, std::size_t place,
                std::size_t run);
    // `truth`: the next clean frame, one of the place's size, frame `number`
    // of the clip; the pasted one stays valid until the next call.
    const CropRun& paste(const uint32_t* truth, int64_t number);

private:
    const TuneSamples& samples_;
    const TuneOptions& options_;
    std::size_t place_;
    std::size_t run_;
    double quantiserStep_;
    bool halvedColour_;
    CodecNoiseStream noise_;
    CropRun truth_;   // one frame
    CropRun pasted_;  // one frame
};

}  // namespace vanisk::tune
