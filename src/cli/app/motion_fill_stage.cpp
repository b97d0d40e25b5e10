#include "app/motion_fill_stage.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "app/set_logo_model.h"
#include "motion_fill/borrowed_fill.h"

namespace vanisk::cli {

namespace {

extract::FrameView pictureView(const uint32_t* picture, int width, int height, int64_t number) {
    return extract::FrameView{reinterpret_cast<const uint8_t*>(picture), width, height,
                              static_cast<std::ptrdiff_t>(width) * 4, number, 0, 0};
}

// Whether the filter rebuilt anything under the logo: outside its frame
// window an instance passes the frame as it came, and then nothing may be
// borrowed either. The window is asked first: in a chain another instance
// may have changed these pixels (stacked logos) while this one did nothing.
bool filterChangedMask(const MotionFillLogo& logo, uint32_t frameNumber, const uint32_t* source,
                       const uint32_t* filtered, int width) {
    if (!logo.window.holds(frameNumber)) return false;
    for (int y = 0; y < logo.rect.height; ++y) {
        const std::size_t row = static_cast<std::size_t>(logo.rect.y + y) * width + logo.rect.x;
        for (int x = 0; x < logo.rect.width; ++x) {
            if (logo.mask[static_cast<std::size_t>(y) * logo.rect.width + x] && source[row + x] != filtered[row + x])
                return true;
        }
    }
    return false;
}

// An instance's window numbered from the first frame pushed, which the
// filter numbers `firstFrame`. One that ends before it holds no frame: it
// becomes a window no clip reaches.
FrameWindow pushedWindow(const FrameWindow& window, uint32_t firstFrame) {
    if (window.end != 0 && window.end < firstFrame) return FrameWindow{UINT32_MAX, UINT32_MAX};
    return FrameWindow{window.start > firstFrame ? window.start - firstFrame : 0,
                       window.end == 0 ? 0 : window.end - firstFrame};
}

}  // namespace

std::vector<MotionFillLogo> motionFillLogos(PluginModule& plugin, const FilterRunOptions& filter,
                                            const FrameFilter& started, const MotionFillRun& fill, int32_t frameWidth,
                                            int32_t frameHeight, int32_t offsetX, int32_t offsetY) {
    std::vector<MotionFillLogo> logos;
    const std::vector<ChainLink> links = chainLinks(filter);
    checkMotionFillInstances(fill, links.size());
    for (std::size_t i = 0; i < links.size(); ++i) {
        const tune::LogoModel model = logoModelOfSettings(plugin, links[i].settings, frameWidth, frameHeight);
        logos.push_back(MotionFillLogo{
            extract::PixelRect{model.rect.x - offsetX, model.rect.y - offsetY, model.rect.width, model.rect.height},
            model.mask, i < started.windows().size() ? pushedWindow(started.windows()[i], filter.firstFrame) : FrameWindow{},
            tune::coveredPixels(model), fill.borrowsFor(i)});
    }
    return logos;
}

MotionFillStage::MotionFillStage(const motion_fill::MotionFillSettings& settings,
                                 const std::vector<MotionFillLogo>& logos, int pictureWidth, int pictureHeight,
                                 std::size_t frameWords, std::function<void(const uint32_t*, uint32_t*)> repaste)
    : width_(pictureWidth),
      height_(pictureHeight),
      reach_(settings.reach),
      repaste_(std::move(repaste)),
      logos_(logos) {
    for (const MotionFillLogo& logo : logos_) {
        if (!logo.borrows) {
            borrowers_.push_back(nullptr);
            continue;
        }
        // The other logos stand still within this one's band: neither a
        // source nor a surrounding that moves with the camera.
        std::vector<extract::PixelRect> others;
        for (const MotionFillLogo& other : logos_)
            if (&other != &logo && !(other.rect == logo.rect)) others.push_back(other.rect);
        borrowers_.push_back(std::make_unique<motion_fill::MotionFill>(
            settings, width_, height_, logo.rect, logo.mask.data(), logo.rect.width, others,
            logo.covered.empty() ? nullptr : logo.covered.data()));
    }
    held_.resize(static_cast<std::size_t>(reach_) + 1);
    for (Held& slot : held_) {
        slot.frame.assign(frameWords, 0);
        slot.filtered.assign(logos_.size(), 0);
        if (repaste_) slot.picture.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), 0);
    }
}

void MotionFillStage::complete(int64_t frame) {
    Held& slot = held(frame);
    uint32_t* picture = repaste_ ? slot.picture.data() : slot.frame.data();
    bool blended = false;
    for (std::size_t i = 0; i < borrowers_.size(); ++i) {
        // Asked for even when unused, so that each borrower sees every frame
        // in order and its weights ramp from the frame before.
        if (!borrowers_[i]) continue;
        const motion_fill::BorrowedFill& fill = borrowers_[i]->borrow(frame);
        if (!slot.filtered[i] || fill.borrowedPixels == 0) continue;
        uint8_t* topLeft = reinterpret_cast<uint8_t*>(picture + static_cast<std::size_t>(fill.area.y) * width_ + fill.area.x);
        motion_fill::blendBorrowed(fill, topLeft, static_cast<std::ptrdiff_t>(width_) * 4);
        blended = true;
    }
    if (blended && repaste_) repaste_(slot.picture.data(), slot.frame.data());
}

const uint32_t* MotionFillStage::push(const uint32_t* source, const uint32_t* filtered, const uint32_t* frame) {
    const int64_t number = pushed_++;
    for (const std::unique_ptr<motion_fill::MotionFill>& borrower : borrowers_)
        if (borrower) borrower->addFrame(pictureView(source, width_, height_, number));
    Held& slot = held(number);
    std::copy(frame, frame + slot.frame.size(), slot.frame.begin());
    if (repaste_) std::copy(filtered, filtered + slot.picture.size(), slot.picture.begin());
    // A logo that does not borrow needs no look at its pixels.
    for (std::size_t i = 0; i < logos_.size(); ++i)
        slot.filtered[i] =
            borrowers_[i] && filterChangedMask(logos_[i], static_cast<uint32_t>(number), source, filtered, width_) ? 1 : 0;
    if (number < reach_) return nullptr;
    // The frame `reach` back now has every frame it may borrow from.
    return drain();
}

const uint32_t* MotionFillStage::drain() {
    if (emitted_ == pushed_) return nullptr;
    complete(emitted_);
    return held(emitted_++).frame.data();
}

}  // namespace vanisk::cli
