#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "video/frame_relay.h"

namespace vanisk::cli {

namespace {

// Enough to absorb the jitter of the encoder's lookahead, small enough for
// big frames: four 8K frames are half a gigabyte.
constexpr std::size_t kBuffersPerSide = 4;

// A queue of buffers handed between threads; closing it wakes every waiter.
class BufferQueue {
public:
    void push(uint32_t* buffer) {
        {
            const std::lock_guard lock(mutex_);
            buffers_.push_back(buffer);
        }
        ready_.notify_one();
    }
    // The next buffer, or null once the queue is closed and empty.
    uint32_t* pop() {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [this] { return !buffers_.empty() || closed_; });
        if (buffers_.empty()) return nullptr;
        uint32_t* buffer = buffers_.front();
        buffers_.pop_front();
        return buffer;
    }
    void close() {
        {
            const std::lock_guard lock(mutex_);
            closed_ = true;
        }
        ready_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<uint32_t*> buffers_;
    bool closed_ = false;
};

// The first failure of any thread; the others stop when they see it.
class FirstFailure {
public:
    void record(std::exception_ptr failure) {
        const std::lock_guard lock(mutex_);
        if (!failure_) failure_ = failure;
    }
    std::exception_ptr get() {
        const std::lock_guard lock(mutex_);
        return failure_;
    }

private:
    std::mutex mutex_;
    std::exception_ptr failure_;
};

}  // namespace

uint64_t relayFrames(std::size_t sourceWords, std::size_t destinationWords, const FrameStages& stages) {
    std::vector<std::vector<uint32_t>> storage;
    for (std::size_t i = 0; i < 2 * kBuffersPerSide; ++i) {
        storage.emplace_back(i < kBuffersPerSide ? sourceWords : destinationWords);
    }
    BufferQueue freeSources, readSources, freeDestinations, filteredDestinations;
    for (std::size_t i = 0; i < kBuffersPerSide; ++i) {
        freeSources.push(storage[i].data());
        freeDestinations.push(storage[kBuffersPerSide + i].data());
    }
    FirstFailure failure;
    auto stopAll = [&] {
        for (BufferQueue* queue : {&freeSources, &readSources, &freeDestinations, &filteredDestinations}) {
            queue->close();
        }
    };

    std::thread reader([&] {
        try {
            while (uint32_t* buffer = freeSources.pop()) {
                if (!stages.read(buffer)) break;
                readSources.push(buffer);
            }
        } catch (...) {
            failure.record(std::current_exception());
            stopAll();
        }
        readSources.close();
    });
    std::thread writer([&] {
        try {
            while (uint32_t* buffer = filteredDestinations.pop()) {
                stages.write(buffer);
                freeDestinations.push(buffer);
            }
        } catch (...) {
            failure.record(std::current_exception());
            stopAll();
        }
    });

    uint64_t frames = 0;
    try {
        while (uint32_t* source = readSources.pop()) {
            uint32_t* destination = freeDestinations.pop();
            if (destination == nullptr) break;
            stages.process(source, destination);
            freeSources.push(source);
            filteredDestinations.push(destination);
            ++frames;
            if (stages.progress) stages.progress(frames);
        }
    } catch (...) {
        failure.record(std::current_exception());
        stopAll();
    }
    // The writer drains what was filtered, then ends.
    filteredDestinations.close();
    if (failure.get()) stopAll();
    reader.join();
    writer.join();
    if (std::exception_ptr first = failure.get()) std::rethrow_exception(first);
    return frames;
}

uint64_t relayFramesInPlace(std::size_t words, const InPlaceStages& stages) {
    // As many frames in flight as the two-sided relay holds.
    std::vector<std::vector<uint32_t>> storage;
    for (std::size_t i = 0; i < 2 * kBuffersPerSide; ++i) storage.emplace_back(words);
    BufferQueue freeFrames, readFrames, filteredFrames;
    for (std::vector<uint32_t>& buffer : storage) freeFrames.push(buffer.data());
    FirstFailure failure;
    auto stopAll = [&] {
        for (BufferQueue* queue : {&freeFrames, &readFrames, &filteredFrames}) queue->close();
    };

    std::thread reader([&] {
        try {
            while (uint32_t* buffer = freeFrames.pop()) {
                if (!stages.read(buffer)) break;
                readFrames.push(buffer);
            }
        } catch (...) {
            failure.record(std::current_exception());
            stopAll();
        }
        readFrames.close();
    });
    std::thread writer([&] {
        try {
            while (uint32_t* buffer = filteredFrames.pop()) {
                stages.write(buffer);
                freeFrames.push(buffer);
            }
        } catch (...) {
            failure.record(std::current_exception());
            stopAll();
        }
    });

    uint64_t frames = 0;
    try {
        while (uint32_t* frame = readFrames.pop()) {
            stages.process(frame);
            filteredFrames.push(frame);
            ++frames;
            if (stages.progress) stages.progress(frames);
        }
    } catch (...) {
        failure.record(std::current_exception());
        stopAll();
    }
    filteredFrames.close();
    if (failure.get()) stopAll();
    reader.join();
    writer.join();
    if (std::exception_ptr first = failure.get()) std::rethrow_exception(first);
    return frames;
}

}  // namespace vanisk::cli
