/*
 * Joins folder and relative path directly in the caller's buffer.
 */
#include "filter/host_paths.h"

#include <cstring>

#include "platform/platform.h"

namespace vanisk {

bool composeHostPath(char* path, std::size_t size, const char* relative) {
    if (size == 0) return false;
    if (!platform::hostFolder(path, size)) {
        path[0] = '\0';
        return false;
    }
    const std::size_t folderLength = std::strlen(path);
    const std::size_t relativeLength = std::strlen(relative);
    // The 1 is the terminator: a folder of 10 and a relative part of 5 need 16 bytes.
    if (folderLength + relativeLength + 1 > size) {
        path[0] = '\0';
        return false;
    }
    const char separator = platform::pathSeparator();
    // Runs up to and including relativeLength, which copies the terminator.
    for (std::size_t i = 0; i <= relativeLength; ++i) {
        const char c = relative[i];
        path[folderLength + i] = c == '/' ? separator : c;
    }
    return true;
}

}  // namespace vanisk
