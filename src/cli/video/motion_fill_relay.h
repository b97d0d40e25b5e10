// `vanisk run --motion-fill` on a video file: the look-ahead stage put into
// the relay between the decoder and the encoder. The relay hands each frame
// to the encoder as soon as its step returns, so the first `reach` frames the
// step returns are none the encoder may take: the writer drops them, and
// finish() writes the frames still held once the relay has ended. POSIX only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "app/motion_fill_stage.h"
#include "video/frame_relay.h"

namespace vanisk::cli {

// Where a frame's pictures are once the filter's step ran: the BGRA picture
// the filter read (the whole frame or the logo's crop, top row first) and
// the one it wrote.
struct FilteredPictures {
    const uint32_t* source = nullptr;
    const uint32_t* filtered = nullptr;
};

class MotionFillRelay {
public:
    // As MotionFillStage's.
    MotionFillRelay(const motion_fill::MotionFillSettings& settings, const std::vector<MotionFillLogo>& logos,
                    int pictureWidth, int pictureHeight, std::size_t frameWords,
                    std::function<void(const uint32_t* picture, uint32_t* frame)> repaste = {});

    // Puts the stage around the relay's step and writer; `pictures` says
    // where the source and filtered pictures are for the frame just stepped.
    void insertInto(FrameRelayStages& stages,
                    std::function<FilteredPictures(uint32_t* decoded, const uint32_t* stepped)> pictures);
    // Writes the frames still held, in order, once the relay has ended.
    void finish(const std::function<void(const uint32_t*)>& write);

private:
    MotionFillStage stage_;
    int dropped_ = 0;  // early writes the writer dropped
};

}  // namespace vanisk::cli
