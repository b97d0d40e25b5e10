// `vanisk run --motion-fill` on a video file: the look-ahead put into the
// relay between the decoder and the encoder. A second decoder of the same
// input, cut by ffmpeg to the logo's bands, runs `reach` frames ahead of the
// relay's, so that each frame is completed as it is filtered and goes on to
// the encoder at once: the run holds the bands, not frames. POSIX only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/motion_fill_look_ahead.h"
#include "video/frame_decoder.h"
#include "video/frame_relay.h"

namespace vanisk::cli {

// Where a frame's pictures are once the filter's step ran: the BGRA picture
// the filter read (the whole frame or the logo's crop, top row first) and
// the one it wrote.
struct FilteredPictures {
    const uint32_t* source = nullptr;
    const uint32_t* filtered = nullptr;
};

// How the look-ahead's decoder reads the input.
struct LookAheadDecoding {
    FfmpegTools tools;
    std::string input;
    VideoFacts facts;
    // The relay's decoder's options: the second one seeks, counts and
    // scales the same way, so that both give the same frames.
    DecodeOptions decode;
};

class MotionFillRelay {
public:
    // `pictureWidth` x `pictureHeight`: the picture the filter runs on, the
    // whole frame or, with `repaste`, the relay's crop of it (decode.crop),
    // which `repaste` writes back into the frame to encode. The decoder
    // starts here.
    MotionFillRelay(const motion_fill::MotionFillSettings& settings, const std::vector<MotionFillLogo>& logos,
                    int pictureWidth, int pictureHeight, const LookAheadDecoding& decoding,
                    std::function<void(const uint32_t* picture, uint32_t* frame)> repaste = {});

    // Puts the look-ahead after the relay's step; `pictures` says where the
    // source and filtered pictures are for the frame just stepped.
    void insertInto(FrameRelayStages& stages,
                    std::function<FilteredPictures(uint32_t* decoded, const uint32_t* stepped)> pictures);
    // Once the relay has ended after `frames`: checks that the second
    // decoder gave as many.
    void finish(int64_t frames);

private:
    MotionFillLookAhead lookAhead_;
    std::function<void(const uint32_t*, uint32_t*)> repaste_;
    std::vector<uint32_t> picture_;  // with a repaste: the filtered crop, completed
    std::optional<FrameDecoder> decoder_;
};

}  // namespace vanisk::cli
