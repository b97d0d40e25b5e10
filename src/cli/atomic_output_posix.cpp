/*
 * Writes an output under a hidden temporary name in its own folder and gives it the real name only
 * on commit(), so a failed run leaves an existing output as it was. The constructor creates the
 * temporary file and lists it in a fixed table; commit() flushes, closes and renames it, while the
 * destructor deletes it if no commit succeeded. removePendingTemporaryFiles() walks the same table
 * to delete what an interrupted run would leave behind.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "atomic_output.h"
#include "file_system.h"
#include "cli_error.h"

namespace vanisk::cli {

namespace {

// Paths for the signal handler: fixed storage, no allocation when it runs.
constexpr int kMaxPending = 4;
char pendingPaths[kMaxPending][4096];
std::atomic<bool> pendingUsed[kMaxPending];

// Returns the slot taken, or -1 when the path does not fit or all four slots are in use. An output
// without a slot is still written and committed as usual.
int registerPending(const std::string& path) {
    if (path.size() >= sizeof pendingPaths[0]) return -1;
    for (int i = 0; i < kMaxPending; ++i) {
        if (!pendingUsed[i].load()) {
            std::memcpy(pendingPaths[i], path.c_str(), path.size() + 1);
            // The flag is set after the path is complete, so a handler that sees the flag never
            // reads a half-copied path.
            pendingUsed[i].store(true);
            return i;
        }
    }
    return -1;
}

void unregisterPending(const std::string& path) {
    for (int i = 0; i < kMaxPending; ++i) {
        if (pendingUsed[i].load() && path == pendingPaths[i]) pendingUsed[i].store(false);
    }
}

std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// Uses only atomic loads and unlink, both of which a signal handler may call; taking a lock or
// allocating here could hang it.
void removePendingTemporaryFiles() {
    for (int i = 0; i < kMaxPending; ++i) {
        if (pendingUsed[i].load()) unlink(pendingPaths[i]);
    }
}

AtomicOutput::AtomicOutput(const std::string& outputPath) : outputPath_(outputPath) {
    const std::string folder = folderOf(outputPath);
    struct stat folderStatus {};
    if (stat(folder.c_str(), &folderStatus) != 0 || !S_ISDIR(folderStatus.st_mode)) {
        throw CliError(outputPath + ": the output folder " + folder + " does not exist");
    }
    struct stat outputStatus {};
    if (stat(outputPath.c_str(), &outputStatus) == 0 && S_ISDIR(outputStatus.st_mode)) {
        throw CliError(outputPath + ": is a folder, not a file");
    }
    // Keep the output's extension last: encoders choose the container by it.
    const std::string name = nameOf(outputPath);
    const std::size_t dot = name.rfind('.');
    const std::string extension = dot == std::string::npos || dot == 0 ? "" : name.substr(dot);
    // For "out/clip.mp4" the pattern is "out/.clip.mp4.vanisk-XXXXXX.mp4", and mkstemps is told to
    // leave the last 4 characters alone. A name such as ".clip", with its only dot in front,
    // counts as having no extension.
    std::string pattern = folder + "/." + name + ".vanisk-XXXXXX" + extension;
    const int descriptor = mkstemps(pattern.data(), static_cast<int>(extension.size()));
    if (descriptor < 0) {
        throw CliError(outputPath + ": cannot create a file in " + folder + ": " + std::strerror(errno));
    }
    // mkstemps creates the file for its owner only, so it gets the mode a new file would normally
    // have: 0644 under a umask of 022. The umask can be read only by setting it, hence the second
    // call that puts it back.
    fchmod(descriptor, 0666 & ~[] {
        const mode_t mask = umask(0);
        umask(mask);
        return mask;
    }());
    temporaryPath_ = pattern;
    registerPending(temporaryPath_);
    stream_ = fdopen(descriptor, "wb");
    if (stream_ == nullptr) {
        // The destructor does not run when a constructor throws, so the file is closed, deleted
        // and unlisted here.
        close(descriptor);
        unlink(temporaryPath_.c_str());
        unregisterPending(temporaryPath_);
        throw CliError(outputPath + ": cannot write: " + std::strerror(errno));
    }
}

AtomicOutput::~AtomicOutput() {
    if (stream_ != nullptr) std::fclose(stream_);
    if (!committed_) {
        unlink(temporaryPath_.c_str());
        unregisterPending(temporaryPath_);
    }
}

void AtomicOutput::closeStream() {
    if (stream_ == nullptr) return;
    const bool failed = std::fclose(stream_) != 0;
    // Cleared before the throw, because fclose ends the stream even when it fails and the
    // destructor must not close it again.
    stream_ = nullptr;
    if (failed) throw CliError(outputPath_ + ": writing failed: " + std::strerror(errno));
}

void AtomicOutput::commit() {
    if (stream_ != nullptr) {
        const bool failed = std::fflush(stream_) != 0 || fsync(fileno(stream_)) != 0;
        closeStream();
        if (failed) throw CliError(outputPath_ + ": writing failed: " + std::strerror(errno));
    }
    // The data is synced before the rename, so the real name does not come to point at contents
    // still waiting to be written. Both names are in one folder, which lets rename replace the old
    // file in a single step.
    if (rename(temporaryPath_.c_str(), outputPath_.c_str()) != 0) {
        throw CliError(outputPath_ + ": cannot replace it: " + std::strerror(errno));
    }
    committed_ = true;
    unregisterPending(temporaryPath_);
}

}  // namespace vanisk::cli
