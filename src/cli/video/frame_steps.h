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

// Pastes one part of a BGRA crop `cropWidth` pixels wide into the whole YUV
// frame, its rows gathered into `scratch` (at least the part's size) first.
void pasteCropPart(const uint32_t* crop, int32_t cropWidth, const CropPaste& paste, const YuvFormat& yuv,
                   uint8_t* frame, int32_t frameWidth, int32_t frameHeight, uint32_t* scratch);

// The size of the largest of `pastes`, in pixels.
std::size_t largestPaste(const std::vector<CropPaste>& pastes);

// Filters each decoded BGRA frame into the relay's spare buffer, which needs
// the frame's size. Frames the filter does not touch pass as decoded.
FrameStep wholeFrameStep(FrameFilter& filter);

// Takes each frame's BGRA crop from the decoder's second pipe, filters it and
// pastes it into the decoded YUV frame, which is the frame to encode; frames
// the filter does not touch go on as decoded, without the crop's round trip
// through BGRA. Holds the crop's buffers, allocated once. `pastes` are the
// parts of the crop each instance of the chain may change, in the chain's
// order (a chain's crop may span the picture between its rectangles, or stack
// parts of the frame, and only the instances' parts go back); on each frame
// only the parts of the instances whose window holds it go back. Empty: the
// whole crop, at `crop`.
class CropStep {
public:
    CropStep(FrameFilter& filter, FrameDecoder& decoder, const CropRectangle& crop, const YuvFormat& yuv,
             int32_t frameWidth, int32_t frameHeight, std::string input, std::vector<CropPaste> pastes = {});
    const uint32_t* operator()(uint32_t* decoded, uint32_t* spare);
    // The last frame's crop as decoded and as filtered.
    const uint32_t* sourceCrop() const { return cropPixels_.data(); }
    const uint32_t* filteredCrop() const { return filtered_.data(); }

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
    std::vector<CropPaste> pastes_;
    std::vector<uint32_t> pastePixels_;  // one part's rows, as the paste takes them
};

}  // namespace vanisk::cli
