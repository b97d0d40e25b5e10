#include "video/motion_fill_relay.h"

#include <algorithm>
#include <utility>

namespace vanisk::cli {

namespace {

// The second decoder's options: the relay's, giving the BGRA picture alone.
// Over the relay's crop that is the crop the relay's decoder converts, the
// same way; over whole frames, the bands cut out of the frame converted
// whole, as the relay's decoder converts it.
DecodeOptions lookAheadOptions(const LookAheadDecoding& decoding, const MotionFillLookAhead& lookAhead,
                               bool overCrop) {
    DecodeOptions options = decoding.decode;
    options.cropOnly = true;
    // The same threads too: on a damaged input what the decoder puts in
    // place of the broken pictures depends on its frame threads, and the
    // bands must be those of the frames the relay filters.
    if (overCrop) return options;
    options.yuv = YuvFormat{};
    options.yuv.pixelFormat = "bgra";
    options.stacked.clear();
    int rows = 0;
    for (const extract::PixelRect& band : lookAhead.bands()) {
        options.stacked.push_back(CropRectangle{band.x, band.y, band.width, band.height});
        rows += band.height;
    }
    // One band is the crop itself; more are stacked as the picture's size.
    options.crop = options.stacked.size() == 1 ? options.stacked.front()
                                               : CropRectangle{0, 0, lookAhead.bandsWidth(), rows};
    if (options.stacked.size() == 1) options.stacked.clear();
    return options;
}

}  // namespace

MotionFillRelay::MotionFillRelay(const motion_fill::MotionFillSettings& settings,
                                 const std::vector<MotionFillLogo>& logos, int pictureWidth, int pictureHeight,
                                 const LookAheadDecoding& decoding,
                                 std::function<void(const uint32_t*, uint32_t*)> repaste)
    : lookAhead_(settings, logos, pictureWidth, pictureHeight, repaste ? AheadPicture::Whole : AheadPicture::Bands,
                 decoding.input),
      repaste_(std::move(repaste)) {
    if (repaste_) picture_.assign(static_cast<std::size_t>(pictureWidth) * static_cast<std::size_t>(pictureHeight), 0);
    // No logo borrows: nothing to look ahead at.
    if (lookAhead_.bands().empty()) return;
    decoder_.emplace(decoding.tools, decoding.input, decoding.facts,
                     lookAheadOptions(decoding, lookAhead_, static_cast<bool>(repaste_)));
    lookAhead_.readAheadWith([this](uint32_t* picture) { return decoder_->nextCrop(picture); });
}

void MotionFillRelay::insertInto(FrameRelayStages& stages,
                                 std::function<FilteredPictures(uint32_t* decoded, const uint32_t* stepped)> pictures) {
    stages.step = [this, inner = std::move(stages.step),
                   pictures = std::move(pictures)](uint32_t* decoded, uint32_t* spare) -> const uint32_t* {
        const uint32_t* stepped = inner(decoded, spare);
        const FilteredPictures seen = pictures(decoded, stepped);
        // The step returns one of the relay's own buffers.
        uint32_t* frame = stepped == decoded ? decoded : spare;
        if (!repaste_) {
            lookAhead_.complete(seen.source, seen.filtered, frame);
            return frame;
        }
        std::copy(seen.filtered, seen.filtered + picture_.size(), picture_.begin());
        if (lookAhead_.complete(seen.source, seen.filtered, picture_.data())) repaste_(picture_.data(), frame);
        return frame;
    };
}

void MotionFillRelay::finish(int64_t frames) { lookAhead_.finish(frames); }

}  // namespace vanisk::cli
