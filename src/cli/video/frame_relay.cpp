#include "video/frame_relay.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace vanisk::cli {

namespace {

// As many frames in flight as both sides together hold: enough to absorb the
// jitter of the encoder's lookahead, few enough for big frames (eight 8K
// frames are a gigabyte).
constexpr std::size_t kFramesInFlight = 8;

class BufferQueue;

// A buffer and the queue of free buffers it goes back to once written.
struct Buffer {
    uint32_t* words = nullptr;
    BufferQueue* home = nullptr;
};

// A queue of buffers handed between threads; closing it wakes every waiter.
class BufferQueue {
public:
    void push(Buffer buffer) {
        {
            const std::lock_guard lock(mutex_);
            buffers_.push_back(buffer);
        }
        ready_.notify_one();
    }
    // The next buffer, or one with null words once the queue is closed and empty.
    Buffer pop() {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [this] { return !buffers_.empty() || closed_; });
        if (buffers_.empty()) return {};
        const Buffer buffer = buffers_.front();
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
    std::deque<Buffer> buffers_;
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

uint64_t relayFrames(std::size_t decodedWords, std::size_t spareWords, const FrameRelayStages& stages) {
    // With spares, half the frames in flight are decoded ones and half spares;
    // without, all are decoded ones.
    const std::size_t spareCount = spareWords > 0 ? kFramesInFlight / 2 : 0;
    std::vector<std::vector<uint32_t>> storage;
    BufferQueue freeDecoded, decoded, freeSpares, toWrite;
    for (std::size_t i = 0; i < kFramesInFlight; ++i) {
        const bool spare = i < spareCount;
        storage.emplace_back(spare ? spareWords : decodedWords);
        BufferQueue& home = spare ? freeSpares : freeDecoded;
        home.push({storage.back().data(), &home});
    }
    FirstFailure failure;
    auto stopAll = [&] {
        for (BufferQueue* queue : {&freeDecoded, &decoded, &freeSpares, &toWrite}) queue->close();
    };
    auto guarded = [&](auto&& body) {
        try {
            body();
        } catch (...) {
            failure.record(std::current_exception());
            stopAll();
        }
    };

    std::thread reader([&] {
        guarded([&] {
            for (Buffer buffer = freeDecoded.pop(); buffer.words != nullptr; buffer = freeDecoded.pop()) {
                if (!stages.read(buffer.words)) break;
                decoded.push(buffer);
            }
        });
        decoded.close();
    });
    std::thread writer([&] {
        guarded([&] {
            for (Buffer buffer = toWrite.pop(); buffer.words != nullptr; buffer = toWrite.pop()) {
                stages.write(buffer.words);
                buffer.home->push(buffer);
            }
        });
    });

    uint64_t frames = 0;
    guarded([&] {
        for (Buffer source = decoded.pop(); source.words != nullptr; source = decoded.pop()) {
            Buffer spare;
            if (spareCount > 0) {
                spare = freeSpares.pop();
                if (spare.words == nullptr) break;
            }
            const uint32_t* encoded = stages.step(source.words, spare.words);
            // The buffer to encode goes to the writer, the other one back.
            const bool inPlace = encoded == source.words;
            const Buffer unused = inPlace ? spare : source;
            if (unused.words != nullptr) unused.home->push(unused);
            toWrite.push(inPlace ? source : spare);
            ++frames;
            if (stages.progress) stages.progress(frames);
        }
    });
    // The writer drains what was filtered, then ends.
    toWrite.close();
    if (failure.get()) stopAll();
    reader.join();
    writer.join();
    if (std::exception_ptr first = failure.get()) std::rethrow_exception(first);
    return frames;
}

}  // namespace vanisk::cli
