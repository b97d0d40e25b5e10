/*
 * Measures whether borrowing from neighbouring frames improves the filter's result, by running
 * both on pasted logos and comparing scores. A stretch is opened, fed frame by frame and ended;
 * frames are copied into batches, and threads pass each batch through one borrower per place.
 * Scores join the running totals only when a stretch ends complete, so a dropped one leaves no
 * trace in them. The final choice reads those totals, picks a reach and decides whether its gain
 * is large enough.
 */
#include "tune/motion_trial.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>
#include <functional>
#include <mutex>
#include <string>

#include "motion_fill/motion_fill.h"
#include "tune/place_borrowing.h"
#include "tune/tune_samples.h"
#include "tune/worker_threads.h"

namespace vanisk::tune {

namespace {

PixelRect boundingBox(const std::vector<PixelRect>& rects) {
    if (rects.empty()) return PixelRect{};
    // Starting from the first rectangle keeps a default one from stretching the box.
    PixelRect box = rects[0];
    for (const PixelRect& r : rects) box = boundingRect(box, r);
    return box;
}

}  // namespace

// The samples, evaluator and options are held by reference and must outlive the trial, while the
// settings and noise are copied. A count of reaches outside the table is clamped, so indexing
// kMotionReaches below reaches_ stays in range.
MotionTrial::MotionTrial(const TuneSamples& samples, const TuneSettings& settings, const Evaluator& evaluate,
                         const TuneOptions& options, const CodecNoise& noise, int reaches)
    : samples_(samples),
      settings_(settings),
      evaluate_(evaluate),
      options_(options),
      noise_(noise),
      reaches_(std::clamp(reaches, 0, static_cast<int>(std::size(kMotionReaches)))) {
    const int margin = motion_fill::MotionFillSettings{}.margin;
    for (const PixelRect& place : samples.places)
        bands_.push_back(motion_fill::bandAround(place, samples.frameWidth, samples.frameHeight, margin));
    // One box around all the bands lets a single copy of a frame serve every place.
    area_ = boundingBox(bands_);
    // The extra slot is candidate 0, the filter alone; reach r is stored at r + 1.
    scores_.assign(static_cast<std::size_t>(reaches_) + 1, std::vector<RunScore>(samples.places.size()));
}

// State of one stretch between beginStretch and endStretch. `handed` counts the frames accepted so
// far, including those still waiting in the batch, and must equal `frames` before the stretch can
// be scored.
struct MotionTrial::OpenStretch {
    int frames = 0;
    int handed = 0;
    int scored = 0;
    std::vector<std::unique_ptr<PlaceBorrowing>> places;
    // Frames copied (the area of each) until a batch is full: the places
    // then take them on their threads, which meet once a batch rather than
    // once a frame (on a loaded machine every meeting waits for the last
    // thread to be given a core).
    std::vector<uint32_t> batch;
    std::vector<FrameView> batched;
};

namespace {

constexpr std::size_t kBatchFrames = 16;

}  // namespace

MotionTrial::~MotionTrial() = default;

// Every view is checked before the stretch opens, so a bad one is reported before any borrowing
// work is spent.
std::string MotionTrial::addStretch(const std::vector<FrameView>& frames, int scoredFirst) {
    if (frames.size() < 2) return "a stretch for the motion trial has fewer than two frames";
    for (const FrameView& view : frames) {
        if (view.pixels == nullptr || !viewCovers(view, area_)) return "a frame of the motion trial does not cover its area";
    }
    if (const std::string error = beginStretch(static_cast<int>(frames.size()), scoredFirst); !error.empty()) return error;
    for (const FrameView& view : frames) {
        if (const std::string error = addFrame(view); !error.empty()) return error;
    }
    return endStretch();
}

std::string MotionTrial::beginStretch(int frames, int askedFirst) {
    // Beginning anew discards a stretch that was never ended; its frames do not reach the scores.
    dropStretch();
    if (frames < 2) return "a stretch for the motion trial has fewer than two frames";
    // With no reaches to measure nothing is opened, and addFrame and endStretch then also return
    // success, so callers need no special case.
    if (reaches_ == 0) return "";
    // The scored frames lie in the middle, the frames around them there to
    // be borrowed from.
    const int scored = std::min(frames, kMotionScoredFrames);
    // For 224 frames, 32 are scored and the default start is (224 − 32) / 2 = 96. A requested
    // start of 200 is pulled back to 192 so that the scored frames still fit.
    const int scoredFirst = askedFirst >= 0 ? std::min(askedFirst, frames - scored) : (frames - scored) / 2;
    auto open = std::make_unique<OpenStretch>();
    open->frames = frames;
    open->scored = scored;
    const std::vector<int> reaches(std::begin(kMotionReaches), std::begin(kMotionReaches) + reaches_);
    for (std::size_t p = 0; p < samples_.places.size(); ++p) {
        // Seeded apart from the search's runs.
        const PlaceStretch stretch{p, samples_.placeRuns[p].size() + stretches_, bands_[p], frames, scoredFirst, scored};
        open->places.push_back(
            std::make_unique<PlaceBorrowing>(samples_, options_, noise_, settings_, evaluate_, reaches, stretch));
    }
    open_ = std::move(open);
    return "";
}

// Threads take task numbers from a shared counter, so a slow task does not hold up the others. A
// worker that throws stops, while the rest go on until the tasks run out; the first exception is
// kept and rethrown on the calling thread once they are done.
void MotionTrial::forEach(std::size_t tasks, const std::function<void(std::size_t)>& work) {
    std::atomic<std::size_t> next{0};
    std::exception_ptr failure;
    WorkerLock failureLock;
    const auto worker = [&](std::size_t) {
        for (;;) {
            const std::size_t p = next.fetch_add(1);
            if (p >= tasks) return;
            try {
                work(p);
            } catch (...) {
                const std::lock_guard<WorkerLock> failing(failureLock);
                if (!failure) failure = std::current_exception();
                return;
            }
        }
    };
    const int threads = options_.threads > 0 ? options_.threads : availableThreads();
    runOnThreads(static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(threads), tasks)), worker);
    if (failure) {
        // This destroys the open stretch, so a caller that catches the exception has to begin a
        // new one.
        dropStretch();
        std::rethrow_exception(failure);
    }
}

std::string MotionTrial::addFrame(const FrameView& frame) {
    if (!open_) return reaches_ == 0 ? "" : "a frame for the motion trial came before its stretch began";
    if (frame.pixels == nullptr || !viewCovers(frame, area_)) {
        dropStretch();
        return "a frame of the motion trial does not cover its area";
    }
    if (open_->handed == open_->frames) {
        dropStretch();
        return "the motion trial was handed more frames than its stretch holds";
    }
    OpenStretch& open = *open_;
    const std::size_t areaPixels = static_cast<std::size_t>(area_.width) * static_cast<std::size_t>(area_.height);
    // The buffer is sized once per stretch and not resized again, because the batched views hold
    // raw pointers into it.
    if (open.batch.empty()) open.batch.resize(areaPixels * kBatchFrames);
    FrameView copy = frame;
    copy.pixels = reinterpret_cast<const uint8_t*>(open.batch.data() + areaPixels * open.batched.size());
    copy.width = area_.width;
    copy.height = area_.height;
    copy.stride = static_cast<std::ptrdiff_t>(area_.width) * 4;
    // The origin moves to the area's corner, so the copy is still addressed in frame coordinates
    // although it holds only the area.
    copy.originX = area_.x;
    copy.originY = area_.y;
    for (int row = 0; row < area_.height; ++row) {
        std::memcpy(const_cast<uint8_t*>(copy.pixels) + copy.stride * row, framePixel(frame, area_.x, area_.y + row),
                    static_cast<std::size_t>(copy.stride));
    }
    open.batched.push_back(copy);
    ++open.handed;
    if (open.batched.size() == kBatchFrames) takeBatch();
    return "";
}

void MotionTrial::takeBatch() {
    std::vector<std::unique_ptr<PlaceBorrowing>>& places = open_->places;
    const std::vector<FrameView>& frames = open_->batched;
    // One task owns one place, so no two threads touch the same borrower here, and each borrower
    // sees the frames in order. All reaches borrow after a frame is added and before the next one
    // arrives.
    forEach(places.size(), [&](std::size_t p) {
        for (const FrameView& frame : frames) {
            places[p]->addFrame(frame);
            for (std::size_t r = 0; r < static_cast<std::size_t>(reaches_); ++r) places[p]->borrowAtReach(r);
        }
    });
    // Clearing the views lets the next batch overwrite the same pixels, which is possible only
    // because every place has finished with them.
    open_->batched.clear();
}

std::string MotionTrial::endStretch() {
    if (!open_) return reaches_ == 0 ? "" : "the motion trial's stretch ended before it began";
    if (open_->handed < open_->frames) {
        const std::string error = "a stretch for the motion trial ended after " + std::to_string(open_->handed) + " of its " +
                                  std::to_string(open_->frames) + " frames";
        dropStretch();
        return error;
    }
    // Flushes the last, partly filled batch: 40 frames leave 8 after two batches of 16. When the
    // count is a multiple of 16 this pass has no frames.
    takeBatch();
    const std::size_t places = samples_.places.size();
    // Per place, the scores of the filter alone and with each reach.
    std::vector<std::vector<RunScore>> found(places);
    const std::vector<std::unique_ptr<PlaceBorrowing>>& open = open_->places;
    const std::size_t reaches = static_cast<std::size_t>(reaches_);
    // Each task is one pair of place and reach: with 4 reaches, k = 6 is place 1, reach index 2.
    // An open stretch implies at least one reach, so the division is valid.
    forEach(places * reaches, [&](std::size_t k) { open[k / reaches]->endAtReach(k % reaches); });
    // Scores are collected in a second pass, after every reach of every place has ended.
    forEach(places, [&](std::size_t p) { found[p] = open[p]->scores(); });
    // Summed in a fixed order: the figures never depend on the threads.
    for (std::size_t p = 0; p < places; ++p) {
        for (std::size_t c = 0; c < scores_.size(); ++c) scores_[c][p].add(found[p][c]);
    }
    ++stretches_;
    // The first scored frame only leads in, so a stretch with 32 scored frames adds 31.
    scoredFrames_ += open_->scored - 1;
    open_.reset();
    return "";
}

void MotionTrial::dropStretch() { open_.reset(); }

MotionChoice MotionTrial::choice() const {
    MotionChoice choice;
    if (reaches_ == 0 || stretches_ == 0 || samples_.places.empty()) return choice;
    // PSNR is computed per place and then averaged, giving places equal weight, while flicker
    // comes from the scores of all places added together.
    const auto measurementOf = [&](std::size_t candidate) {
        RunScore total;
        double psnrSum = 0;
        for (const RunScore& score : scores_[candidate]) {
            total.add(score);
            psnrSum += psnrOf(score);
        }
        return Measurement{psnrSum / static_cast<double>(scores_[candidate].size()), flickerOf(total)};
    };
    const auto objective = [&](const Measurement& m) { return m.psnr - options_.flickerWeight * m.flicker; };
    choice.measured = true;
    choice.candidates = reaches_;
    choice.scoredFrames = scoredFrames_;
    choice.without = measurementOf(0);
    for (int r = 0; r < reaches_; ++r) {
        const Measurement measured = measurementOf(static_cast<std::size_t>(r) + 1);
        // The first reach is taken unconditionally; a later one must beat the best so far by more
        // than the margin. With objectives 30.0, 30.08 and 30.15, the second is passed over and
        // the third wins.
        if (r == 0 || objective(measured) > objective(choice.with) + kOtherReachGain) {
            choice.with = measured;
            choice.reach = kMotionReaches[r];
        }
    }
    // Both conditions must hold. If the filter alone scores 30 dB with flicker 1.0, the fill needs
    // at least 30.3 dB and flicker of at most 1.0 · 1.02 + 0.02 = 1.04.
    choice.on = choice.with.psnr >= choice.without.psnr + kMotionGainNeeded &&
                choice.with.flicker <= choice.without.flicker * (1 + kMotionFlickerShare) + kMotionFlickerSlack;
    return choice;
}

}  // namespace vanisk::tune
