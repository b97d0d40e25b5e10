#include "video/motion_fill_relay.h"

#include <algorithm>
#include <utility>

namespace vanisk::cli {

MotionFillRelay::MotionFillRelay(const motion_fill::MotionFillSettings& settings,
                                 const std::vector<MotionFillLogo>& logos, int pictureWidth, int pictureHeight,
                                 std::size_t frameWords, std::function<void(const uint32_t*, uint32_t*)> repaste)
    : stage_(settings, logos, pictureWidth, pictureHeight, frameWords, std::move(repaste)) {}

void MotionFillRelay::insertInto(FrameRelayStages& stages,
                                 std::function<FilteredPictures(uint32_t* decoded, const uint32_t* stepped)> pictures) {
    stages.step = [this, inner = std::move(stages.step),
                   pictures = std::move(pictures)](uint32_t* decoded, uint32_t* spare) -> const uint32_t* {
        const uint32_t* stepped = inner(decoded, spare);
        const FilteredPictures seen = pictures(decoded, stepped);
        const uint32_t* ready = stage_.push(seen.source, seen.filtered, stepped);
        if (ready == nullptr) return stepped;  // the writer drops it
        // The relay's writer takes its own buffers only.
        uint32_t* out = stepped == decoded ? decoded : spare;
        std::copy(ready, ready + stage_.frameWords(), out);
        return out;
    };
    stages.write = [this, write = std::move(stages.write)](const uint32_t* frame) {
        if (dropped_ < stage_.reach()) {
            ++dropped_;
            return;
        }
        write(frame);
    };
}

void MotionFillRelay::finish(const std::function<void(const uint32_t*)>& write) {
    while (const uint32_t* frame = stage_.drain()) write(frame);
}

}  // namespace vanisk::cli
