// The rectangle-only path's frame loop: whole YUV frames pass from the
// decoder's pipe to the encoder's with the kernel's splice, so the bytes
// outside the logo's rows never pass through this process; only the rows of
// the crop (one band of each plane) are read, pasted into and written back
// in their place. POSIX only (a plain copy where there is no splice).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "video/frame_decoder.h"
#include "video/frame_encoder.h"
#include "video/rectangle_frames.h"

namespace vanisk::cli {

struct SplicedFrames {
    std::string input;  // the source's name, for messages
    CropRectangle crop;
    YuvFormat yuv;
    int32_t width = 0;
    int32_t height = 0;
};

// Passes every frame of the decoder (which hands over crops) to the encoder.
// `filter` turns each BGRA crop into the filtered one (crop-sized buffers);
// `progress` hears the frames done. Returns how many frames there were.
// Throws CliError when a side fails or an interrupt arrived.
uint64_t spliceFrames(FrameDecoder& decoder, FrameEncoder& encoder, const SplicedFrames& frames,
                      const std::function<void(const uint32_t* crop, uint32_t* filtered)>& filter,
                      const std::function<void(uint64_t framesDone)>& progress);

}  // namespace vanisk::cli
