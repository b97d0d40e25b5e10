/*
 * Runs one job on several workers and joins them all before returning, so whatever the job refers
 * to needs to live only as long as the call.
 */
#include "tune/worker_threads.h"

#include <vector>

#if VANISK_TUNE_THREADS
#include <thread>
#endif

namespace vanisk::tune {

int availableThreads() {
#if VANISK_TUNE_THREADS
    // The standard library may answer 0 when it cannot tell the number of cores.
    const unsigned cores = std::thread::hardware_concurrency();
    return cores == 0 ? 1 : static_cast<int>(cores);
#else
    return 1;
#endif
}

void runOnThreads(int threads, const std::function<void(std::size_t worker)>& work) {
#if VANISK_TUNE_THREADS
    if (threads > 1) {
        std::vector<std::thread> workers;
        for (int t = 0; t < threads; ++t) workers.emplace_back(work, static_cast<std::size_t>(t));
        for (std::thread& worker : workers) worker.join();
        return;
    }
#endif
    // A count of zero or less still runs work(0) once.
    for (int t = 0; t < (threads < 1 ? 1 : threads); ++t) work(static_cast<std::size_t>(t));
}

}  // namespace vanisk::tune
