/*
 * Keeps up to four paths in static storage, each slot guarded by its own flag. A slot is free
 * while its flag is down, and its text counts only while the flag is up.
 */
#include "system/pending_files.h"

#include <atomic>
#include <cstring>

#include "system/atomic_output.h"
#include "system/file_system.h"

namespace vanisk::cli {

namespace {

constexpr int kMaxPending = 4;
char pendingPaths[kMaxPending][4096];
std::atomic<bool> pendingUsed[kMaxPending];

}  // namespace

void registerPendingFile(const std::string& path) {
    // The terminating null must fit too, so 4095 characters is the longest path kept.
    if (path.size() >= sizeof pendingPaths[0]) return;
    for (int i = 0; i < kMaxPending; ++i) {
        if (!pendingUsed[i].load()) {
            std::memcpy(pendingPaths[i], path.c_str(), path.size() + 1);
            // Raised only after the copy, so that whoever sees the flag finds a complete path.
            pendingUsed[i].store(true);
            return;
        }
    }
}

void unregisterPendingFile(const std::string& path) {
    for (int i = 0; i < kMaxPending; ++i) {
        if (pendingUsed[i].load() && path == pendingPaths[i]) pendingUsed[i].store(false);
    }
}

void removePendingTemporaryFiles() {
    for (int i = 0; i < kMaxPending; ++i) {
        if (pendingUsed[i].load()) removeFile(pendingPaths[i]);
    }
}

}  // namespace vanisk::cli
