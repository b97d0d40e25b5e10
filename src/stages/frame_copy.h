// The copy of the source frame into the destination that every run starts
// with: all four bytes of every pixel, unchanged.
#pragma once

#include <cstddef>

#include "abi/host_records.h"

namespace vanisk {

enum class CopyStores {
    Cached,    // the C library's copy: the destination ends up in the cache
    Streamed,  // non-temporal stores: the destination goes to memory
};

// A destination the filter wrote on its previous frame is likely still in
// the cache, and so is a small frame: ordinary stores are fastest there. A
// large frame in a buffer not seen last time (a host that hands a new frame
// every call) costs memcpy a read of every destination line before it is
// overwritten, and evicts the cache for nothing: streaming stores skip both.
constexpr std::size_t kStreamedCopyBytes = std::size_t{4} << 20;

inline CopyStores copyStoresFor(std::size_t frameBytes, bool destinationSeenLastFrame) {
    return frameBytes >= kStreamedCopyBytes && !destinationSeenLastFrame ? CopyStores::Streamed : CopyStores::Cached;
}

// Copies the common width and height of the two frames (the host hands
// frames of one size; should it not, no row is overrun). Nothing is copied
// when both are the same buffer (processing in place).
void copyFrame(const FrameRecord& source, const FrameRecord& destination, CopyStores stores);

}  // namespace vanisk
