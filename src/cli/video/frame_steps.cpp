#include "video/frame_steps.h"

#include <algorithm>
#include <utility>

#include "app/cli_error.h"

namespace vanisk::cli {

FrameStep wholeFrameStep(FrameFilter& filter) {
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
      pastes_(std::move(pastes)) {
    std::size_t largest = 0;
    for (const CropPaste& paste : pastes_) {
        largest = std::max(largest, static_cast<std::size_t>(paste.frame.width) * static_cast<std::size_t>(paste.frame.height));
    }
    pastePixels_.resize(largest);
}

const uint32_t* CropStep::operator()(uint32_t* decoded, uint32_t* /*spare*/) {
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
    for (std::size_t i = 0; i < pastes_.size(); ++i) {
        // An instance outside its window left its rectangle as decoded.
        if (!filter_.windows()[i].holds(frameNumber)) continue;
        const CropRectangle& part = pastes_[i].frame;
        const std::size_t width = static_cast<std::size_t>(part.width);
        for (int32_t row = 0; row < part.height; ++row) {
            const uint32_t* from = filtered_.data() +
                                   static_cast<std::size_t>(pastes_[i].cropY + row) * static_cast<std::size_t>(crop_.width) +
                                   static_cast<std::size_t>(pastes_[i].cropX);
            std::copy(from, from + width, pastePixels_.data() + static_cast<std::size_t>(row) * width);
        }
        pasteBgraIntoYuv(pastePixels_.data(), part, yuv_, frame, frameWidth_, frameHeight_);
    }
    return decoded;
}

}  // namespace vanisk::cli
