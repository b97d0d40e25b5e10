// Threads for measuring candidates, where the compiler has them: a build
// without std::thread (the win32 thread model of the cross compiler) runs
// the same work on the calling thread, with the same results.
#pragma once

#include <cstddef>
#include <functional>

#if VANISK_TUNE_THREADS
#include <mutex>
#endif

namespace vanisk::tune {

// The threads worth starting: the machine's cores, 1 without threads.
int availableThreads();

// Runs work(0) .. work(threads - 1) at once and waits for all of them.
void runOnThreads(int threads, const std::function<void(std::size_t worker)>& work);

// A lock for what several workers must do one at a time; nothing to lock
// without threads.
class WorkerLock {
public:
#if VANISK_TUNE_THREADS
    void lock() { mutex_.lock(); }
    void unlock() { mutex_.unlock(); }

private:
    std::mutex mutex_;
#else
    void lock() {}
    void unlock() {}
#endif
};

}  // namespace vanisk::tune
