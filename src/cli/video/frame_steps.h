// The steps `vanisk run` puts between the decoder and the encoder: the
// filter over whole BGRA frames, or over the logo's crop alone, pasted back
// into the whole YUV frame it came with. POSIX only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "plugin/frame_filter.h"
#include "video/frame_decoder.h"
#include "video/frame_relay.h"
#include "video/rectangle_frames.h"

namespace vanisk::cli {

// Filters each decoded BGRA frame into the relay's spare buffer, which needs
// the frame's size.
FrameStep wholeFrameStep(FrameFilter& filter);

// Takes each frame's BGRA crop from the decoder's second pipe, filters it and
// pastes it into the decoded YUV frame, which is the frame to encode. Holds
// the crop's two buffers, allocated once.
class CropStep {
public:
    CropStep(FrameFilter& filter, FrameDecoder& decoder, const CropRectangle& crop, const YuvFormat& yuv,
             int32_t frameWidth, int32_t frameHeight, std::string input);
    const uint32_t* operator()(uint32_t* decoded, uint32_t* spare);

private:
    FrameFilter& filter_;
    FrameDecoder& decoder_;
    CropRectangle crop_;
    YuvFormat yuv_;
    int32_t frameWidth_;
    int32_t frameHeight_;
    std::string input_;
    std::vector<uint32_t> cropPixels_;
    std::vector<uint32_t> filtered_;
};

}  // namespace vanisk::cli
