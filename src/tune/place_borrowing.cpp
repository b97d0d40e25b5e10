#include "tune/place_borrowing.h"

#include <algorithm>
#include <cstring>

#include "tune/logo_model.h"

namespace vanisk::tune {

namespace {

PixelRect movedBy(const PixelRect& r, int dx, int dy) { return PixelRect{r.x + dx, r.y + dy, r.width, r.height}; }

// The band around a place as the frame showed it, with the pasted crop in
// the place: a BGRA picture, rows from the top.
void pastedBand(const FrameView& frame, const PixelRect& band, const PixelRect& place, const uint32_t* crop,
                uint8_t* out) {
    const std::size_t row = static_cast<std::size_t>(band.width) * 4;
    for (int y = 0; y < band.height; ++y) std::memcpy(out + row * y, framePixel(frame, band.x, band.y + y), row);
    for (int y = 0; y < place.height; ++y) {
        std::memcpy(out + row * static_cast<std::size_t>(place.y - band.y + y) + 4 * static_cast<std::size_t>(place.x - band.x),
                    crop + static_cast<std::size_t>(y) * place.width, static_cast<std::size_t>(place.width) * 4);
    }
}

CropRun sizedRun(const PixelRect& place, int frames) {
    CropRun run;
    run.width = place.width;
    run.height = place.height;
    run.frameCount = frames;
    run.pixels.resize(run.framePixels() * static_cast<std::size_t>(frames));
    return run;
}

}  // namespace

PlaceBorrowing::PlaceBorrowing(const TuneSamples& samples, const TuneOptions& options, const CodecNoise& noise,
                               const TuneSettings& settings, const Evaluator& evaluate, const std::vector<int>& reaches,
                               const PlaceStretch& stretch)
    : settings_(settings),
      evaluate_(evaluate),
      reaches_(reaches),
      stretch_(stretch),
      place_(samples.places[stretch.place]),
      paste_(samples, options, noise, stretch.place, stretch.run),
      truth_(static_cast<std::size_t>(place_.width) * static_cast<std::size_t>(place_.height)),
      picture_(static_cast<std::size_t>(stretch.band.width) * stretch.band.height * 4),
      scoredTruth_(sizedRun(place_, stretch.scored)),
      scoredPasted_(sizedRun(place_, stretch.scored)),
      blending_(reaches.size(), std::vector<uint32_t>(truth_.size())),
      scorers_(reaches.size(), RunScorer(truth_.size())),
      waiting_(reaches.size()) {
    const PixelRect& band = stretch.band;
    const PixelRect placeInBand = movedBy(place_, -band.x, -band.y);
    // As the run's stage: the mask borrowed, every pixel the logo shows in blocked.
    const std::vector<uint8_t> covered = coveredPixels(samples.logo);
    borrowers_.reserve(reaches.size());
    for (std::size_t r = 0; r < reaches.size(); ++r) {
        motion_fill::MotionFillSettings fill;
        fill.reach = reaches[r];
        if (reaches[r] > reaches[measuring_]) measuring_ = r;
        borrowers_.emplace_back(fill, band.width, band.height, placeInBand, samples.logo.mask.data(), place_.width,
                                std::vector<PixelRect>{movedBy(samples.logoArea, -band.x, -band.y)}, covered.data());
    }
    // The others read the measuring borrower's pictures: the frames are
    // held once, not once per reach.
    for (std::size_t r = 0; r < reaches.size(); ++r) {
        if (r != measuring_) borrowers_[r].shareFramesOf(borrowers_[measuring_]);
    }
    // The borrowers see every frame of the stretch they can reach from the
    // scored ones; the few frames before those are asked for too, so that
    // the weights have risen as in a run that went through them.
    firstAsked_ = std::max(0, stretch.scoredFirst - motion_fill::MotionFillSettings{}.rampFrames);
    lastScored_ = stretch.scoredFirst + stretch.scored - 1;
    const int longest = reaches.empty() ? 0 : reaches[measuring_];
    firstFed_ = std::max<int64_t>(0, firstAsked_ - longest);
    lastFed_ = std::min<int64_t>(stretch.frames - 1, lastScored_ + longest);
}

void PlaceBorrowing::addFrame(const FrameView& frame) {
    fed_ = false;
    const int64_t n = next_++;
    // Numbered from the stretch's first frame on, as one run of them all.
    if (n == 0) firstNumber_ = frame.number;
    for (int y = 0; y < place_.height; ++y) {
        std::memcpy(truth_.data() + static_cast<std::size_t>(y) * place_.width, framePixel(frame, place_.x, place_.y + y),
                    static_cast<std::size_t>(place_.width) * 4);
    }
    // Every frame is pasted, in order: the paste's noise runs on through
    // the stretch as over one sequence.
    const uint32_t* pasted = paste_.paste(truth_.data(), firstNumber_ + n).frame(0);
    if (n >= stretch_.scoredFirst && n <= lastScored_) {
        const int s = static_cast<int>(n - stretch_.scoredFirst);
        if (s == 0) scoredTruth_.firstFrame = scoredPasted_.firstFrame = firstNumber_ + n;
        std::copy(truth_.begin(), truth_.end(), scoredTruth_.frame(s));
        std::copy(pasted, pasted + truth_.size(), scoredPasted_.frame(s));
        if (n == lastScored_) filterScored();
    }
    if (n < firstFed_ || n > lastFed_) return;
    const PixelRect& band = stretch_.band;
    pastedBand(frame, band, place_, pasted, picture_.data());
    view_ = FrameView{picture_.data(), band.width, band.height, static_cast<std::ptrdiff_t>(band.width) * 4, n, 0, 0};
    borrowers_[measuring_].addFrame(view_);
    fed_ = true;
}

void PlaceBorrowing::borrowAtReach(std::size_t r) {
    if (!fed_) return;
    const int64_t n = view_.number;
    if (r != measuring_) borrowers_[r].addFrameLinkedAs(view_, borrowers_[measuring_]);
    // Each frame's fill is asked for once the frames `reach` after it are
    // in, as `vanisk run --motion-fill` asks.
    if (n - reaches_[r] >= firstFed_) blend(r, n - reaches_[r]);
}

void PlaceBorrowing::endAtReach(std::size_t r) {
    for (int64_t t = std::max(firstFed_, lastFed_ - reaches_[r] + 1); t <= lastFed_; ++t) blend(r, t);
}

void PlaceBorrowing::filterScored() {
    filtered_.resizeLike(scoredPasted_);
    evaluate_(settings_, scoredPasted_, filtered_);
    haveFiltered_ = true;
    std::vector<uint32_t>().swap(scoredPasted_.pixels);
    for (std::size_t r = 0; r < waiting_.size(); ++r) {
        for (const auto& [t, fill] : waiting_[r]) blendAndScore(r, t, fill);
        std::vector<std::pair<int64_t, motion_fill::BorrowedFill>>().swap(waiting_[r]);
    }
}

void PlaceBorrowing::blend(std::size_t r, int64_t t) {
    if (t < firstAsked_ || t > lastScored_) return;
    const motion_fill::BorrowedFill& fill = borrowers_[r].borrow(t);
    if (t < stretch_.scoredFirst) return;
    if (haveFiltered_) {
        blendAndScore(r, t, fill);
    } else {
        waiting_[r].emplace_back(t, fill);
    }
}

void PlaceBorrowing::blendAndScore(std::size_t r, int64_t t, const motion_fill::BorrowedFill& fill) {
    // Every scored frame comes here once per reach, in order.
    const int s = static_cast<int>(t - stretch_.scoredFirst);
    std::vector<uint32_t>& frame = blending_[r];
    std::copy(filtered_.frame(s), filtered_.frame(s) + frame.size(), frame.begin());
    motion_fill::blendBorrowed(fill, reinterpret_cast<uint8_t*>(frame.data()), static_cast<std::ptrdiff_t>(place_.width) * 4);
    scorers_[r].add(frame.data(), scoredTruth_.frame(s));
}

std::vector<RunScore> PlaceBorrowing::scores() const {
    std::vector<RunScore> found;
    found.push_back(scoreRun(filtered_, scoredTruth_));
    for (const RunScorer& scorer : scorers_) found.push_back(scorer.score());
    return found;
}

}  // namespace vanisk::tune
