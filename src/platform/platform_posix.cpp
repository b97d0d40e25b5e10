// The stand-in for systems other than Windows.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/platform.h"
#include "platform/seed_text.h"

namespace vanisk::platform {

char pathSeparator() { return '/'; }

bool hostFolder(char* folder, std::size_t size) {
    if (size == 0) return false;
    folder[0] = '\0';
    char executable[4096];
    // readlink writes no terminator, so one byte is held back for the one added below.
    const ssize_t length = readlink("/proc/self/exe", executable, sizeof executable - 1);
    if (length <= 0) return false;
    executable[length] = '\0';
    char* lastSeparator = std::strrchr(executable, '/');
    if (lastSeparator == nullptr) return false;
    // The count includes the separator itself: "/opt/app/host" has its last one at index 8, so 9
    // characters are copied and `size` must be at least 10.
    const std::size_t folderLength = static_cast<std::size_t>(lastSeparator - executable) + 1;
    if (folderLength + 1 > size) return false;
    std::memcpy(folder, executable, folderLength);
    folder[folderLength] = '\0';
    return true;
}

uint32_t noiseSeed() {
    uint32_t seed = 0;
    // An unset variable arrives as null, which parseSeedText refuses just like empty or malformed
    // text, so each of these falls through to the clock.
    if (parseSeedText(std::getenv("VANISK_SEED"), seed)) return seed;
    return static_cast<uint32_t>(std::time(nullptr));
}

std::FILE* openTraceFile() {
    char fallback[4096];
    const char* path = std::getenv("VANISK_TRACE");
    if (path == nullptr || path[0] == '\0') {
        const char* temporary = std::getenv("TMPDIR");
        if (temporary == nullptr || temporary[0] == '\0') temporary = "/tmp";
        const int written = std::snprintf(fallback, sizeof fallback, "%s/vanisk-debug.txt", temporary);
        // snprintf returns the length it needed, so a result that reaches the buffer size means
        // the path was cut and would name another file.
        if (written < 0 || static_cast<std::size_t>(written) >= sizeof fallback) return nullptr;
        path = fallback;
    }
    // O_NOFOLLOW: a link planted at the trace path must not redirect the write.
    const int descriptor = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (descriptor < 0) return nullptr;
    std::FILE* stream = fdopen(descriptor, "w");
    // On success the stream owns the descriptor and fclose closes it; only a failed fdopen leaves
    // it to be closed here.
    if (stream == nullptr) close(descriptor);
    return stream;
}

}  // namespace vanisk::platform
