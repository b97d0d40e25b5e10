// The Windows side of the platform layer.
#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <cstring>
#include <ctime>

#include "platform/platform.h"
#include "platform/seed_text.h"

namespace vanisk::platform {

namespace {

// The host's own path buffers hold 255 characters.
constexpr DWORD kHostPathSize = 255;

}  // namespace

char pathSeparator() { return '\\'; }

bool hostFolder(char* folder, std::size_t size) {
    if (size == 0) return false;
    folder[0] = '\0';
    // The process's executable, not this module: the support files live in
    // the host's folder.
    char executable[kHostPathSize];
    const DWORD executableLength = GetModuleFileNameA(nullptr, executable, kHostPathSize);
    // A name that filled the buffer may have been cut.
    if (executableLength == 0 || executableLength >= kHostPathSize) return false;
    char fullPath[kHostPathSize];
    char* namePart = nullptr;
    const DWORD fullLength = GetFullPathNameA(executable, kHostPathSize, fullPath, &namePart);
    if (fullLength == 0 || fullLength >= kHostPathSize) return false;
    char* lastSeparator = nullptr;
    for (char* c = fullPath; *c != '\0'; ++c) {
        if (*c == '\\' || *c == '/') lastSeparator = c;
    }
    if (lastSeparator == nullptr) return false;
    const std::size_t folderLength = static_cast<std::size_t>(lastSeparator - fullPath) + 1;
    if (folderLength + 1 > size) return false;
    std::memcpy(folder, fullPath, folderLength);
    folder[folderLength] = '\0';
    return true;
}

uint32_t noiseSeed() {
    char text[32];
    const DWORD length = GetEnvironmentVariableA("VANISK_SEED", text, sizeof text);
    uint32_t seed = 0;
    if (length > 0 && length < sizeof text && parseSeedText(text, seed)) return seed;
    return static_cast<uint32_t>(std::time(nullptr));
}

std::FILE* openTraceFile() {
    char chosen[1024];
    const char* path = "c:/vanisk-debug.txt";
    const DWORD length = GetEnvironmentVariableA("VANISK_TRACE", chosen, sizeof chosen);
    if (length >= sizeof chosen) return nullptr;  // a name that does not fit is not cut to another file
    if (length > 0) path = chosen;

    // Open the link itself, not what it points to, and refuse it: a link
    // planted at the fixed path must not redirect the write. Default security
    // gives the file the user's own permissions.
    const HANDLE file = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) return nullptr;
    BY_HANDLE_FILE_INFORMATION information{};
    if (!GetFileInformationByHandle(file, &information) ||
        (information.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) != 0 ||
        !SetEndOfFile(file)) {
        CloseHandle(file);
        return nullptr;
    }
    // Binary: the trace holds the same bytes on every system.
    const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_WRONLY | _O_BINARY);
    if (descriptor < 0) {
        CloseHandle(file);
        return nullptr;
    }
    std::FILE* stream = _fdopen(descriptor, "wb");
    if (stream == nullptr) _close(descriptor);
    return stream;
}

}  // namespace vanisk::platform
