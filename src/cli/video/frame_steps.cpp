/*
 * Builds the per-frame work that runs between decoding and encoding. One path filters a whole BGRA
 * frame into the spare buffer, the other filters a crop and writes it back into the decoded YUV
 * frame in place. Both ask the filter whether it touches the coming frame, then either skip or
 * process it, so the filter must see the frames in order.
 */
#include "video/frame_steps.h"

#include <algorithm>
#include <utility>

#include "app/cli_error.h"

namespace vanisk::cli {

FrameStep wholeFrameStep(FrameFilter& filter) {
    // The filter is captured by reference and must outlive the returned step.
    return [&filter](uint32_t* decoded, uint32_t* spare) -> const uint32_t* {
        // A frame outside every window goes on as decoded.
        if (!filter.touches(filter.nextFrame())) {
            filter.skip();
            return decoded;
        }
        filter.process(decoded, spare);
        return spare;
    };
}

void pasteCropPart(const uint32_t* crop, int32_t cropWidth, const CropPaste& paste, const YuvFormat& yuv,
                   uint8_t* frame, int32_t frameWidth, int32_t frameHeight, uint32_t* scratch) {
    const CropRectangle& part = paste.frame;
    const std::size_t width = static_cast<std::size_t>(part.width);
    for (int32_t row = 0; row < part.height; ++row) {
        // With a crop 100 pixels wide, cropX 10 and cropY 2, row 1 of the part starts at word (2 +
        // 1) * 100 + 10 = 310.
        const uint32_t* from = crop + static_cast<std::size_t>(paste.cropY + row) * static_cast<std::size_t>(cropWidth) +
                               static_cast<std::size_t>(paste.cropX);
        std::copy(from, from + width, scratch + static_cast<std::size_t>(row) * width);
    }
    pasteBgraIntoYuv(scratch, part, yuv, frame, frameWidth, frameHeight);
}

std::size_t largestPaste(const std::vector<CropPaste>& pastes) {
    std::size_t largest = 0;
    for (const CropPaste& paste : pastes) {
        largest = std::max(largest, static_cast<std::size_t>(paste.frame.width) * static_cast<std::size_t>(paste.frame.height));
    }
    return largest;
}

// The buffers are sized from members initialised before them, and pastes_ is read because the
// parameter has been moved from, so the members' declaration order matters.
CropStep::CropStep(FrameFilter& filter, FrameDecoder& decoder, const CropRectangle& crop, const YuvFormat& yuv,
                   int32_t frameWidth, int32_t frameHeight, std::string input, std::vector<CropPaste> pastes)
    : filter_(filter),
      decoder_(decoder),
      crop_(crop),
      yuv_(yuv),
      frameWidth_(frameWidth),
      frameHeight_(frameHeight),
      input_(std::move(input)),
      cropPixels_(static_cast<std::size_t>(crop.width) * static_cast<std::size_t>(crop.height)),
      filtered_(cropPixels_.size()),
      pastes_(std::move(pastes)),
      pastePixels_(largestPaste(pastes_)) {}

const uint32_t* CropStep::operator()(uint32_t* decoded, uint32_t* /*spare*/) {
    // The crop is taken even for a frame that is then skipped; otherwise the next frame would be
    // paired with this one's crop.
    if (!decoder_.nextCrop(cropPixels_.data())) throw CliError(input_ + ": the decoder stopped inside a frame");
    // Outside every window the crop would only go to BGRA and back, which
    // is not lossless: the decoded frame goes on as it is.
    const uint32_t frameNumber = filter_.nextFrame();
    if (!filter_.touches(frameNumber)) {
        filter_.skip();
        return decoded;
    }
    filter_.process(cropPixels_.data(), filtered_.data());
    uint8_t* frame = reinterpret_cast<uint8_t*>(decoded);
    if (pastes_.empty()) {
        pasteBgraIntoYuv(filtered_.data(), crop_, yuv_, frame, frameWidth_, frameHeight_);
        return decoded;
    }
    // Paste i belongs to window i, so there must be no more pastes than windows.
    for (std::size_t i = 0; i < pastes_.size(); ++i) {
        // An instance outside its window left its rectangle as decoded.
        if (!filter_.windows()[i].holds(frameNumber)) continue;
        pasteCropPart(filtered_.data(), crop_.width, pastes_[i], yuv_, frame, frameWidth_, frameHeight_,
                      pastePixels_.data());
    }
    return decoded;
}

}  // namespace vanisk::cli
