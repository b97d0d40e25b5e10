#include "app/motion_fill_borrowers.h"

#include <algorithm>
#include <cstdint>

#include "app/set_logo_model.h"
#include "motion_fill/borrowed_fill.h"

namespace vanisk::cli {

namespace {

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

// An instance's window numbered from the first frame of the run, which the
// filter numbers `firstFrame`. One that ends before it holds no frame: it
// becomes a window no clip reaches.
FrameWindow runWindow(const FrameWindow& window, uint32_t firstFrame) {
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
            model.mask, i < started.windows().size() ? runWindow(started.windows()[i], filter.firstFrame) : FrameWindow{},
            tune::coveredPixels(model), fill.borrowsFor(i)});
    }
    return logos;
}

MotionFillBorrowers::MotionFillBorrowers(const motion_fill::MotionFillSettings& settings,
                                         const std::vector<MotionFillLogo>& logos, int pictureWidth, int pictureHeight)
    : width_(pictureWidth), height_(pictureHeight), reach_(settings.reach), logos_(logos) {
    int stackRows = 0;
    for (const MotionFillLogo& logo : logos_) {
        bandOf_.push_back(0);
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
        const extract::PixelRect& band = borrowers_.back()->band();
        const auto known = std::find(bands_.begin(), bands_.end(), band);
        bandOf_.back() = static_cast<std::size_t>(known - bands_.begin());
        if (known != bands_.end()) continue;
        bands_.push_back(band);
        bandRow_.push_back(stackRows);
        stackRows += band.height;
    }
}

void MotionFillBorrowers::addPicture(const uint32_t* picture, int64_t number) {
    const extract::FrameView view{reinterpret_cast<const uint8_t*>(picture), width_, height_,
                                  static_cast<std::ptrdiff_t>(width_) * 4, number, 0, 0};
    for (const std::unique_ptr<motion_fill::MotionFill>& borrower : borrowers_)
        if (borrower) borrower->addFrame(view);
}

void MotionFillBorrowers::addBands(const uint32_t* stacked, int stackWidth, int64_t number) {
    for (std::size_t i = 0; i < borrowers_.size(); ++i) {
        if (!borrowers_[i]) continue;
        const std::size_t band = bandOf_[i];
        const extract::PixelRect& area = bands_[band];
        const uint32_t* topLeft = stacked + static_cast<std::size_t>(bandRow_[band]) * static_cast<std::size_t>(stackWidth);
        borrowers_[i]->addFrame(extract::FrameView{reinterpret_cast<const uint8_t*>(topLeft), area.width, area.height,
                                                   static_cast<std::ptrdiff_t>(stackWidth) * 4, number, area.x, area.y});
    }
}

void MotionFillBorrowers::markFiltered(uint32_t frameNumber, const uint32_t* source, const uint32_t* filtered,
                                       uint8_t* marks) const {
    // A logo that does not borrow needs no look at its pixels.
    for (std::size_t i = 0; i < logos_.size(); ++i)
        marks[i] = borrowers_[i] && filterChangedMask(logos_[i], frameNumber, source, filtered, width_) ? 1 : 0;
}

bool MotionFillBorrowers::blend(int64_t frame, const uint8_t* marks, uint32_t* picture) {
    bool blended = false;
    for (std::size_t i = 0; i < borrowers_.size(); ++i) {
        // Asked for even when unused, so that each borrower sees every frame
        // in order and its weights ramp from the frame before.
        if (!borrowers_[i]) continue;
        const motion_fill::BorrowedFill& fill = borrowers_[i]->borrow(frame);
        if (!marks[i] || fill.borrowedPixels == 0) continue;
        uint8_t* topLeft = reinterpret_cast<uint8_t*>(picture + static_cast<std::size_t>(fill.area.y) * width_ + fill.area.x);
        motion_fill::blendBorrowed(fill, topLeft, static_cast<std::ptrdiff_t>(width_) * 4);
        blended = true;
    }
    return blended;
}

}  // namespace vanisk::cli
