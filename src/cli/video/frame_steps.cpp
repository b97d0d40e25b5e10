#include "video/frame_steps.h"

#include <utility>

#include "app/cli_error.h"

namespace vanisk::cli {

FrameStep wholeFrameStep(FrameFilter& filter) {
    return [&filter](uint32_t* decoded, uint32_t* spare) -> const uint32_t* {
        filter.process(decoded, spare);
        return spare;
    };
}

CropStep::CropStep(FrameFilter& filter, FrameDecoder& decoder, const CropRectangle& crop, const YuvFormat& yuv,
                   int32_t frameWidth, int32_t frameHeight, std::string input)
    : filter_(filter),
      decoder_(decoder),
      crop_(crop),
      yuv_(yuv),
      frameWidth_(frameWidth),
      frameHeight_(frameHeight),
      input_(std::move(input)),
      cropPixels_(static_cast<std::size_t>(crop.width) * static_cast<std::size_t>(crop.height)),
      filtered_(cropPixels_.size()) {}

const uint32_t* CropStep::operator()(uint32_t* decoded, uint32_t* /*spare*/) {
    if (!decoder_.nextCrop(cropPixels_.data())) throw CliError(input_ + ": the decoder stopped inside a frame");
    filter_.process(cropPixels_.data(), filtered_.data());
    pasteBgraIntoYuv(filtered_.data(), crop_, yuv_, reinterpret_cast<uint8_t*>(decoded), frameWidth_, frameHeight_);
    return decoded;
}

}  // namespace vanisk::cli
