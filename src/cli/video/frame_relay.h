// Keeps the decoder, the filter and the encoder busy at the same time.
//
// Frames are read ahead on one thread and written behind on another, through
// a few buffers allocated once, so the filter never waits on a pipe and the
// two ffmpeg processes never wait on each other. The step between them runs
// on the calling thread, one frame at a time and in order, as the editor
// calls the filter.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace vanisk::cli {

// What happens to each decoded frame before it is encoded: it takes the
// decoded frame and returns the frame to encode, which is either `decoded`
// itself (changed where it lies, or not at all) or `spare`, a buffer of the
// relay's spare size (null when the relay has none) that it filled.
using FrameStep = std::function<const uint32_t*(uint32_t* decoded, uint32_t* spare)>;

struct FrameRelayStages {
    std::function<bool(uint32_t* frame)> read;  // false at the end
    FrameStep step;
    std::function<void(const uint32_t* frame)> write;
    std::function<void(uint64_t framesDone)> progress;  // may be empty
};

// Runs every frame through the stages and returns how many there were. The
// first exception of any stage stops the others and is rethrown here. The
// buffers read into hold `decodedWords` 32-bit words; with `spareWords` > 0
// the step also gets a buffer of that many (a frame of pixels, or a frame
// of another layout) to filter into.
uint64_t relayFrames(std::size_t decodedWords, std::size_t spareWords, const FrameRelayStages& stages);

}  // namespace vanisk::cli
