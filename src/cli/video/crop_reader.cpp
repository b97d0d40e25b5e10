/*
 * Passes crops of a fixed size from a descriptor to a consumer through a ring of buffers. run()
 * fills buffers on its own thread and next() empties them; both change the counters under mutex_
 * and then signal changed_ to wake the other side. The count_ buffers from first_ on are full and
 * belong to next(), the others to run(). After the stream ends, crops still queued are handed out
 * before the end or the error is reported.
 */
#include "video/crop_reader.h"

#include <cerrno>
#include <cstring>

#include "system/child_process.h"

namespace vanisk::cli {

CropReader::CropReader(int descriptor, std::size_t cropBytes, std::size_t buffers)
    : descriptor_(descriptor), cropBytes_(cropBytes) {
    // Rounded up to whole 32-bit words: 10 bytes take 3.
    for (std::size_t i = 0; i < buffers; ++i) ring_.emplace_back((cropBytes + 3) / 4);
    thread_ = std::thread([this] { run(); });
}

CropReader::~CropReader() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    join();
}

void CropReader::join() {
    if (thread_.joinable()) thread_.join();
}

void CropReader::run() {
    for (;;) {
        uint32_t* buffer = nullptr;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] { return count_ < ring_.size() || stopping_; });
            if (stopping_) break;
            // The first free buffer after the full ones: with 8 buffers, first_ 6 and count_ 3 it
            // is 9 % 8 = 1.
            buffer = ring_[(first_ + count_) % ring_.size()].data();
        }
        // Only this thread writes the free buffers, so the read needs no lock.
        const long got = readFully(descriptor_, buffer, cropBytes_);
        // Saved at once, since taking the lock may change errno.
        const int error = errno;
        const std::lock_guard lock(mutex_);
        if (got >= 0 && static_cast<std::size_t>(got) == cropBytes_) {
            ++count_;
        } else {
            ended_ = true;
            partial_ = got > 0;
            error_ = got < 0 ? error : 0;
        }
        changed_.notify_all();
        if (ended_) break;
    }
    const std::lock_guard lock(mutex_);
    ended_ = true;
    changed_.notify_all();
}

CropReader::Result CropReader::next(uint32_t* crop, int& error) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return count_ > 0 || ended_; });
    if (count_ == 0) {
        error = error_;
        return error_ != 0 ? Result::Failed : partial_ ? Result::Partial : Result::End;
    }
    std::memcpy(crop, ring_[first_].data(), cropBytes_);
    first_ = (first_ + 1) % ring_.size();
    --count_;
    changed_.notify_all();
    return Result::Crop;
}

}  // namespace vanisk::cli
