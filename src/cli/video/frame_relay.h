// Keeps the decoder, the filter and the encoder busy at the same time.
//
// Frames are read ahead on one thread and written behind on another, through
// a few buffers allocated once, so the filter never waits on a pipe and the
// two ffmpeg processes never wait on each other. The filter itself runs on
// the calling thread, one frame at a time and in order, as the editor calls it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace vanisk::cli {

struct FrameStages {
    std::function<bool(uint32_t* frame)> read;                         // false at the end
    std::function<void(const uint32_t* source, uint32_t* destination)> process;
    std::function<void(const uint32_t* frame)> write;
    std::function<void(uint64_t framesDone)> progress;
};

// Runs every frame through the stages and returns how many there were. The
// first exception of any stage stops the others and is rethrown here. The
// buffers read into hold `sourceWords` 32-bit words, those filtered into
// `destinationWords` (a frame of pixels, or a frame of another layout).
uint64_t relayFrames(std::size_t sourceWords, std::size_t destinationWords, const FrameStages& stages);

inline uint64_t relayFrames(std::size_t pixelsPerFrame, const FrameStages& stages) {
    return relayFrames(pixelsPerFrame, pixelsPerFrame, stages);
}

// The same where the filter changes each frame where it lies: the buffer
// read into is the one written, with no copy between.
struct InPlaceStages {
    std::function<bool(uint32_t* frame)> read;  // false at the end
    std::function<void(uint32_t* frame)> process;
    std::function<void(const uint32_t* frame)> write;
    std::function<void(uint64_t framesDone)> progress;
};

uint64_t relayFramesInPlace(std::size_t words, const InPlaceStages& stages);

}  // namespace vanisk::cli
