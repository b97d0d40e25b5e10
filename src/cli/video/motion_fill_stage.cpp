/*
 * Delays frames by `reach` steps so that pixels a logo hid can be blended in from frames that come
 * later. The wrapped step hands each source picture to one borrower per logo, stores the filter's
 * output in a ring of slots and returns the frame that has just become complete. The wrapped
 * writer drops the first `reach` writes, which carry no finished frame, and finish() empties the
 * ring after the last step. Step and finish() share the counters of stepped and emitted frames, so
 * one stage serves one run.
 */
#include "video/motion_fill_stage.h"

#include <algorithm>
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
        // The mask is indexed by the logo's own rows, the pictures by rows of the full width, so
        // the rectangle must lie inside the picture. With width 100 and a rectangle at (10, 5),
        // mask entry 0 belongs to picture pixel 510.
        const std::size_t row = static_cast<std::size_t>(logo.rect.y + y) * width + logo.rect.x;
        for (int x = 0; x < logo.rect.width; ++x) {
            if (logo.mask[static_cast<std::size_t>(y) * logo.rect.width + x] && source[row + x] != filtered[row + x])
                return true;
        }
    }
    return false;
}

}  // namespace

std::vector<MotionFillLogo> motionFillLogos(PluginModule& plugin, const FilterRunOptions& filter,
                                            const FrameFilter& started, int32_t frameWidth, int32_t frameHeight,
                                            int32_t offsetX, int32_t offsetY) {
    std::vector<MotionFillLogo> logos;
    const std::vector<ChainLink> links = chainLinks(filter);
    for (std::size_t i = 0; i < links.size(); ++i) {
        const tune::LogoModel model = logoModelOfSettings(plugin, links[i].settings, frameWidth, frameHeight);
        // Windows are matched to links by position; a link beyond the started filter's list gets a
        // default FrameWindow instead of a read out of range.
        logos.push_back(MotionFillLogo{
            extract::PixelRect{model.rect.x - offsetX, model.rect.y - offsetY, model.rect.width, model.rect.height},
            model.mask, i < started.windows().size() ? started.windows()[i] : FrameWindow{}});
    }
    return logos;
}

MotionFillStage::MotionFillStage(const motion_fill::MotionFillSettings& settings,
                                 const std::vector<MotionFillLogo>& logos, int pictureWidth, int pictureHeight,
                                 std::size_t frameWords, uint32_t firstFrame,
                                 std::function<void(const uint32_t*, uint32_t*)> repaste)
    : width_(pictureWidth),
      height_(pictureHeight),
      reach_(settings.reach),
      firstFrame_(firstFrame),
      repaste_(std::move(repaste)),
      logos_(logos) {
    for (const MotionFillLogo& logo : logos_) {
        // The other logos stand still within this one's band: neither a
        // source nor a surrounding that moves with the camera.
        std::vector<extract::PixelRect> others;
        // A logo with this very rectangle is left out as well, since it covers the same pixels as
        // the one being set up.
        for (const MotionFillLogo& other : logos_)
            if (&other != &logo && !(other.rect == logo.rect)) others.push_back(other.rect);
        // The mask pointer leads into logos_, the stage's own copy, so it does not depend on how
        // long the caller keeps its vector.
        borrowers_.push_back(std::make_unique<motion_fill::MotionFill>(settings, width_, height_, logo.rect,
                                                                       logo.mask.data(), logo.rect.width, others));
    }
    // The frame being stepped and the `reach` frames before it are held at once, hence one slot
    // more. With reach 2, frame 5 goes into slot 5 % 3 = 2 while frame 3 still waits in slot 0.
    held_.resize(static_cast<std::size_t>(reach_) + 1);
    for (Held& slot : held_) {
        slot.frame.assign(frameWords, 0);
        slot.filtered.assign(logos_.size(), 0);
        if (repaste_) slot.picture.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), 0);
    }
}

void MotionFillStage::addSources(const uint32_t* source, int64_t frame) {
    for (const std::unique_ptr<motion_fill::MotionFill>& borrower : borrowers_)
        borrower->addFrame(pictureView(source, width_, height_, frame));
}

void MotionFillStage::complete(int64_t frame) {
    Held& slot = held(frame);
    uint32_t* picture = repaste_ ? slot.picture.data() : slot.frame.data();
    bool blended = false;
    for (std::size_t i = 0; i < borrowers_.size(); ++i) {
        // Asked for even when unused, so that each borrower sees every frame
        // in order and its weights ramp from the frame before.
        const motion_fill::BorrowedFill& fill = borrowers_[i]->borrow(frame);
        if (!slot.filtered[i] || fill.borrowedPixels == 0) continue;
        uint8_t* topLeft = reinterpret_cast<uint8_t*>(picture + static_cast<std::size_t>(fill.area.y) * width_ + fill.area.x);
        motion_fill::blendBorrowed(fill, topLeft, static_cast<std::ptrdiff_t>(width_) * 4);
        blended = true;
    }
    // The held frame already contains the filter's output, so the picture is written into it again
    // only when a blend changed something.
    if (blended && repaste_) repaste_(slot.picture.data(), slot.frame.data());
}

FrameStep MotionFillStage::around(FrameStep inner,
                                  std::function<FilteredPictures(uint32_t* decoded, const uint32_t* stepped)> pictures) {
    // The closure keeps `this` and counts in the stage's members, so the stage must outlive the
    // step.
    return [this, inner = std::move(inner), pictures = std::move(pictures)](uint32_t* decoded,
                                                                           uint32_t* spare) -> const uint32_t* {
        const uint32_t* stepped = inner(decoded, spare);
        const FilteredPictures seen = pictures(decoded, stepped);
        const int64_t frame = stepped_++;
        addSources(seen.source, frame);
        Held& slot = held(frame);
        // This copy has to come before `out` is filled below, because `stepped` may be the very
        // buffer that the finished frame overwrites.
        std::copy(stepped, stepped + slot.frame.size(), slot.frame.begin());
        if (repaste_) std::copy(seen.filtered, seen.filtered + slot.picture.size(), slot.picture.begin());
        const uint32_t number = firstFrame_ + static_cast<uint32_t>(frame);
        // Decided while both pictures are at hand: complete() runs `reach` steps later, when only
        // this answer is left in the slot.
        for (std::size_t i = 0; i < logos_.size(); ++i)
            slot.filtered[i] = filterChangedMask(logos_[i], number, seen.source, seen.filtered, width_) ? 1 : 0;
        if (frame < reach_) return stepped;  // the writer drops it
        // The frame `reach` back now has every frame it may borrow from.
        complete(emitted_);
        uint32_t* out = stepped == decoded ? decoded : spare;
        const std::vector<uint32_t>& ready = held(emitted_).frame;
        std::copy(ready.begin(), ready.end(), out);
        ++emitted_;
        return out;
    };
}

std::function<void(const uint32_t*)> MotionFillStage::writer(std::function<void(const uint32_t*)> write) {
    return [this, write = std::move(write)](const uint32_t* frame) {
        // The step returns a frame on its first `reach` calls too, and each arrives here as a
        // write. With reach 2 the first two are swallowed and the third carries frame 0.
        if (dropped_ < reach_) {
            ++dropped_;
            return;
        }
        write(frame);
    };
}

void MotionFillStage::insertInto(FrameRelayStages& stages,
                                 std::function<FilteredPictures(uint32_t* decoded, const uint32_t* stepped)> pictures) {
    stages.step = around(std::move(stages.step), std::move(pictures));
    stages.write = writer(std::move(stages.write));
}

void MotionFillStage::finish(const std::function<void(const uint32_t*)>& write) {
    // Ten frames with reach 2 leave frames 8 and 9 to this loop, and a clip no longer than `reach`
    // leaves all of its frames. `write` should be the encoder's own writer, as the wrapped one
    // could still drop frames of such a short clip.
    for (; emitted_ < stepped_; ++emitted_) {
        complete(emitted_);
        write(held(emitted_).frame.data());
    }
}

}  // namespace vanisk::cli
