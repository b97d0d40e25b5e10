/*
 * Keeps one source frame and a rotating set of destination frames, stored bottom row first with
 * padded rows. resize must come first, as it allocates the buffers; load then fills the source,
 * and store copies the current destination back out top row first.
 */
#include "plugin/editor_frames.h"

#include <cstring>

namespace vanisk::cli {

namespace {

uint32_t* rowStart(const FrameRecord& frame, int32_t storedRow) {
    return reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(frame.rows) + storedRow * frame.pitch);
}

}  // namespace

// Rounds the row up to a multiple of 16 bytes: width 5 needs 20 bytes and gets 32.
std::ptrdiff_t editorPitch(int32_t width) { return (static_cast<std::ptrdiff_t>(width) * 4 + 15) / 16 * 16; }

FrameRecord editorFrameRecord(int32_t width, int32_t height) {
    FrameRecord frame{};
    frame.depth = 32;
    frame.width = width;
    frame.height = height;
    frame.pitch = editorPitch(width);
    return frame;
}

// Refills every buffer and sets the row pointers anew, so `rows` pointers taken earlier must not
// be used afterwards.
void EditorFrames::resize(int32_t width, int32_t height) {
    source_ = editorFrameRecord(width, height);
    destination_ = source_;
    const std::size_t words =
        static_cast<std::size_t>(source_.pitch / 4) * static_cast<std::size_t>(height > 0 ? height : 0);
    sourcePixels_.assign(words, kUnwrittenPixel);
    for (std::vector<uint32_t>& pixels : destinationPixels_) pixels.assign(words, kUnwrittenPixel);
    source_.rows = sourcePixels_.data();
    nextDestination_ = 0;
    takeNextDestination();
}

void EditorFrames::load(const uint32_t* topDown) {
    const std::size_t rowBytes = static_cast<std::size_t>(source_.width) * 4;
    for (int32_t row = 0; row < source_.height; ++row) {
        // Stored row 0 is the bottom picture row: row 575 at height 576.
        const uint32_t* from = topDown + static_cast<std::ptrdiff_t>(source_.height - 1 - row) * source_.width;
        std::memcpy(rowStart(source_, row), from, rowBytes);
    }
}

// Moves on round robin; a buffer's old pixels stay in it until it is written again.
void EditorFrames::takeNextDestination() {
    destination_.rows = destinationPixels_[nextDestination_].data();
    nextDestination_ = (nextDestination_ + 1) % kDestinationPool;
}

void EditorFrames::store(uint32_t* topDown) const {
    const std::size_t rowBytes = static_cast<std::size_t>(destination_.width) * 4;
    for (int32_t row = 0; row < destination_.height; ++row) {
        uint32_t* to = topDown + static_cast<std::ptrdiff_t>(destination_.height - 1 - row) * destination_.width;
        std::memcpy(to, rowStart(destination_, row), rowBytes);
    }
}

}  // namespace vanisk::cli
