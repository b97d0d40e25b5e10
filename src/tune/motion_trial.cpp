#include "tune/motion_trial.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>
#include <mutex>

#include "motion_fill/motion_fill.h"
#include "tune/tune_samples.h"
#include "tune/worker_threads.h"

namespace vanisk::tune {

namespace {

PixelRect boundingBox(const std::vector<PixelRect>& rects) {
    if (rects.empty()) return PixelRect{};
    PixelRect box = rects[0];
    for (const PixelRect& r : rects) box = boundingRect(box, r);
    return box;
}

PixelRect movedBy(const PixelRect& r, int dx, int dy) { return PixelRect{r.x + dx, r.y + dy, r.width, r.height}; }

// The band around a place as frame `f` showed it, with the pasted crop in
// the place: a BGRA picture, rows from the top. One frame at a time, since
// the borrowers keep their own copies: the stretch's bands all at once
// would hold hundreds of megabytes per place at 1080p.
void pastedBand(const FrameView& frame, const PixelRect& band, const PixelRect& place, const uint32_t* crop,
                uint8_t* out) {
    const std::size_t row = static_cast<std::size_t>(band.width) * 4;
    for (int y = 0; y < band.height; ++y) std::memcpy(out + row * y, framePixel(frame, band.x, band.y + y), row);
    for (int y = 0; y < place.height; ++y) {
        std::memcpy(out + row * static_cast<std::size_t>(place.y - band.y + y) + 4 * static_cast<std::size_t>(place.x - band.x),
                    crop + static_cast<std::size_t>(y) * place.width, static_cast<std::size_t>(place.width) * 4);
    }
}

// Frames [first, first + count) of a run.
CropRun framesOf(const CropRun& run, int first, int count) {
    CropRun part;
    part.width = run.width;
    part.height = run.height;
    part.frameCount = count;
    part.firstFrame = run.firstFrame + first;
    part.pixels.assign(run.frame(first), run.frame(first) + part.framePixels() * static_cast<std::size_t>(count));
    return part;
}

// The filtered crops of the scored frames (the stretch's frames from
// `scoredFirst` on) with what the borrower takes from the bands around
// blended in, one result per reach: each frame's fill is asked for once the
// frames `reach` after it are in, as `vanisk run --motion-fill` asks. The
// borrowers see every frame of the stretch they can reach from the scored
// ones; the few frames before those are asked for too, so that the weights
// have risen as in a run that went through them. The longest reach's
// borrower measures the motion, the others take its links.
std::vector<CropRun> withBorrowed(const std::vector<FrameView>& frames, const CropRun& pasted, const PixelRect& band,
                                  const PixelRect& place, const PixelRect& realLogo, const LogoModel& logo,
                                  const std::vector<int>& reaches, const CropRun& filtered, int scoredFirst) {
    const int64_t bandFrames = static_cast<int64_t>(frames.size());
    const PixelRect placeInBand = movedBy(place, -band.x, -band.y);
    // As the run's stage: the mask borrowed, every pixel the logo shows in blocked.
    const std::vector<uint8_t> covered = coveredPixels(logo);
    std::size_t measuring = 0;
    std::vector<motion_fill::MotionFill> borrowers;
    borrowers.reserve(reaches.size());
    for (std::size_t r = 0; r < reaches.size(); ++r) {
        motion_fill::MotionFillSettings settings;
        settings.reach = reaches[r];
        if (reaches[r] > reaches[measuring]) measuring = r;
        borrowers.emplace_back(settings, band.width, band.height, placeInBand, logo.mask.data(), place.width,
                               std::vector<PixelRect>{movedBy(realLogo, -band.x, -band.y)}, covered.data());
    }
    // The others read the measuring borrower's pictures: the frames are
    // held once, not once per reach (at 1080p some hundred megabytes a place).
    for (std::size_t r = 0; r < reaches.size(); ++r) {
        if (r != measuring) borrowers[r].shareFramesOf(borrowers[measuring]);
    }
    const int longest = reaches[measuring];
    std::vector<CropRun> blended(reaches.size(), filtered);
    const std::size_t pictureBytes = static_cast<std::size_t>(band.width) * band.height * 4;
    const int64_t firstAsked = std::max(0, scoredFirst - motion_fill::MotionFillSettings{}.rampFrames);
    const int64_t lastScored = scoredFirst + filtered.frameCount - 1;
    const auto blend = [&](std::size_t r, int64_t frame) {
        if (frame < firstAsked || frame > lastScored) return;
        const motion_fill::BorrowedFill& fill = borrowers[r].borrow(frame);
        if (frame < scoredFirst) return;
        motion_fill::blendBorrowed(fill, reinterpret_cast<uint8_t*>(blended[r].frame(static_cast<int>(frame - scoredFirst))),
                                   static_cast<std::ptrdiff_t>(place.width) * 4);
    };
    const int64_t first = std::max<int64_t>(0, firstAsked - longest);
    const int64_t last = std::min<int64_t>(bandFrames - 1, lastScored + longest);
    std::vector<uint8_t> picture(pictureBytes);
    for (int64_t n = first; n <= last; ++n) {
        pastedBand(frames[static_cast<std::size_t>(n)], band, place, pasted.frame(static_cast<int>(n)), picture.data());
        const FrameView view{picture.data(), band.width, band.height, static_cast<std::ptrdiff_t>(band.width) * 4, n, 0, 0};
        borrowers[measuring].addFrame(view);
        for (std::size_t r = 0; r < reaches.size(); ++r) {
            if (r != measuring) borrowers[r].addFrameLinkedAs(view, borrowers[measuring]);
            if (n - reaches[r] >= first) blend(r, n - reaches[r]);
        }
    }
    for (std::size_t r = 0; r < reaches.size(); ++r) {
        for (int64_t t = std::max(first, last - reaches[r] + 1); t <= last; ++t) blend(r, t);
    }
    return blended;
}

}  // namespace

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
    area_ = boundingBox(bands_);
    scores_.assign(static_cast<std::size_t>(reaches_) + 1, std::vector<RunScore>(samples.places.size()));
}

std::string MotionTrial::addStretch(const std::vector<FrameView>& frames, int askedFirst) {
    if (frames.size() < 2) return "a stretch for the motion trial has fewer than two frames";
    for (const FrameView& view : frames) {
        if (view.pixels == nullptr || !viewCovers(view, area_)) return "a frame of the motion trial does not cover its area";
    }
    if (reaches_ == 0) return "";
    const std::size_t places = samples_.places.size();
    // Per place, the scores of the filter alone and with each reach.
    std::vector<std::vector<RunScore>> found(places, std::vector<RunScore>(scores_.size()));
    std::atomic<std::size_t> next{0};
    std::exception_ptr failure;
    WorkerLock failureLock;
    const std::size_t stretch = stretches_;
    // The scored frames lie in the middle, the frames around them there to
    // be borrowed from.
    const int scored = std::min(static_cast<int>(frames.size()), kMotionScoredFrames);
    const int scoredFirst = askedFirst >= 0 ? std::min(askedFirst, static_cast<int>(frames.size()) - scored)
                                            : (static_cast<int>(frames.size()) - scored) / 2;
    auto work = [&](std::size_t) {
        for (;;) {
            const std::size_t p = next.fetch_add(1);
            if (p >= places) return;
            try {
                const PixelRect& place = samples_.places[p];
                const CropRun truth = cropRun(frames, place);
                // Seeded apart from the search's runs.
                const CropRun pasted = pastedLikeTheLogo(samples_, options_, noise_, truth, p,
                                                         samples_.placeRuns[p].size() + stretch);
                const CropRun scoredTruth = framesOf(truth, scoredFirst, scored);
                const CropRun scoredPasted = framesOf(pasted, scoredFirst, scored);
                CropRun filtered;
                filtered.resizeLike(scoredPasted);
                evaluate_(settings_, scoredPasted, filtered);
                found[p][0] = scoreRun(filtered, scoredTruth);
                const std::vector<int> reaches(std::begin(kMotionReaches), std::begin(kMotionReaches) + reaches_);
                const std::vector<CropRun> blended = withBorrowed(frames, pasted, bands_[p], place, samples_.logoArea,
                                                                  samples_.logo, reaches, filtered, scoredFirst);
                for (std::size_t r = 0; r < blended.size(); ++r) found[p][r + 1] = scoreRun(blended[r], scoredTruth);
            } catch (...) {
                const std::lock_guard<WorkerLock> failing(failureLock);
                if (!failure) failure = std::current_exception();
                return;
            }
        }
    };
    const int threads = options_.threads > 0 ? options_.threads : availableThreads();
    runOnThreads(static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(threads), places)), work);
    if (failure) std::rethrow_exception(failure);
    // Summed in a fixed order: the figures never depend on the threads.
    for (std::size_t p = 0; p < places; ++p) {
        for (std::size_t c = 0; c < scores_.size(); ++c) scores_[c][p].add(found[p][c]);
    }
    ++stretches_;
    scoredFrames_ += scored - 1;
    return "";
}

MotionChoice MotionTrial::choice() const {
    MotionChoice choice;
    if (reaches_ == 0 || stretches_ == 0 || samples_.places.empty()) return choice;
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
        if (r == 0 || objective(measured) > objective(choice.with) + kOtherReachGain) {
            choice.with = measured;
            choice.reach = kMotionReaches[r];
        }
    }
    choice.on = choice.with.psnr >= choice.without.psnr + kMotionGainNeeded &&
                choice.with.flicker <= choice.without.flicker * (1 + kMotionFlickerShare) + kMotionFlickerSlack;
    return choice;
}

}  // namespace vanisk::tune
