#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "system/interrupt.h"
#include "system/spool_file.h"

namespace vanisk::cli {

const char* const SpoolFile::kFolderVariable = "TMPDIR";

namespace {

std::string temporaryFolder() {
    const char* named = std::getenv("TMPDIR");
    if (named == nullptr || *named == '\0') return "/tmp";
    std::string folder = named;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

// A file with no name in `folder`, or -1 with errno set.
int openUnnamed(const std::string& folder) {
#ifdef O_TMPFILE
    const int unnamed = open(folder.c_str(), O_RDWR | O_TMPFILE | O_CLOEXEC, 0600);
    // Only a file system that cannot make one falls back to a name.
    if (unnamed >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) return unnamed;
#endif
    std::string pattern = folder + "/.vanisk-spool-XXXXXX";
    const int named = mkostemp(pattern.data(), O_CLOEXEC);
    // Its name goes at once: from here on the file leaves with its descriptor.
    if (named >= 0) unlink(pattern.c_str());
    return named;
}

off_t offsetOf(std::size_t slot, std::size_t slotBytes) {
    return static_cast<off_t>(static_cast<uint64_t>(slot) * slotBytes);
}

// Moves `size` bytes at `offset` with `step` (pread or pwrite) until all are
// moved; an empty string, or why not.
template <typename Step>
std::string whole(int file, void* bytes, std::size_t size, off_t offset, Step step) {
    auto* at = static_cast<char*>(bytes);
    while (size > 0) {
        const ssize_t moved = step(file, at, size, offset);
        if (moved < 0 && errno == EINTR) {
            throwIfInterrupted();
            continue;
        }
        if (moved < 0) return std::strerror(errno);
        if (moved == 0) return "the file ended early";
        at += moved;
        size -= static_cast<std::size_t>(moved);
        offset += moved;
    }
    return "";
}

}  // namespace

SpoolFile::SpoolFile(std::size_t slotBytes, std::size_t slots, std::string purpose)
    : folder_(temporaryFolder()), slotBytes_(slotBytes), slots_(slots), purpose_(std::move(purpose)) {
    const int descriptor = openUnnamed(folder_);
    if (descriptor < 0) fail("make", std::strerror(errno));
    handle_ = descriptor;
}

SpoolFile::~SpoolFile() {
    if (handle_ >= 0) close(static_cast<int>(handle_));
}

void SpoolFile::write(std::size_t slot, const void* bytes) {
    const std::string failed = whole(static_cast<int>(handle_), const_cast<void*>(bytes), slotBytes_,
                                     offsetOf(slot, slotBytes_), [](int file, void* at, std::size_t size, off_t offset) {
                                         return pwrite(file, at, size, offset);
                                     });
    if (!failed.empty()) fail("write", failed);
}

void SpoolFile::read(std::size_t slot, void* bytes) {
    const std::string failed = whole(static_cast<int>(handle_), bytes, slotBytes_, offsetOf(slot, slotBytes_), pread);
    if (!failed.empty()) fail("read", failed);
}

}  // namespace vanisk::cli
