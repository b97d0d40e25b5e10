// Frames laid out as the editor hands them to an old-style filter.
//
// The editor stores a frame as a bottom-up bitmap: the data pointer is the
// bottom row of the picture, the pitch is positive and each row is padded to
// a multiple of 16 bytes, so the pitch is not 4 x width when the width is not
// a multiple of 4. Source and destination are separate buffers, and the
// destinations come from a pool in turn, so a destination holds an older
// frame rather than zeros. Playing all of this keeps a plug-in that assumed a
// tighter layout from passing the host's tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "abi/host_records.h"

namespace vanisk::cli {

// What fresh buffers hold before any frame: not zeros, so that a plug-in
// that leaves pixels or row padding unwritten shows it.
constexpr uint32_t kUnwrittenPixel = 0xa5c3a5c3u;

// Bytes from one stored row to the next for frames of this width.
std::ptrdiff_t editorPitch(int32_t width);

// The frame record of an editor frame of this size; no pixels.
FrameRecord editorFrameRecord(int32_t width, int32_t height);

class EditorFrames {
public:
    // Buffers for frames of this size; the records point at the first ones.
    void resize(int32_t width, int32_t height);

    FrameRecord& source() { return source_; }
    FrameRecord& destination() { return destination_; }

    // The picture in `topDown` (width x height pixels, rows from the top
    // down) into the source buffer, bottom row first.
    void load(const uint32_t* topDown);
    // The next destination buffer of the pool into the destination record.
    void takeNextDestination();
    // The destination buffer's picture into `topDown`.
    void store(uint32_t* topDown) const;

private:
    static constexpr int kDestinationPool = 2;

    FrameRecord source_{};
    FrameRecord destination_{};
    std::vector<uint32_t> sourcePixels_;
    std::vector<uint32_t> destinationPixels_[kDestinationPool];
    int nextDestination_ = 0;
};

}  // namespace vanisk::cli
