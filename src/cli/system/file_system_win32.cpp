/*
 * Answers the host's file questions through the Windows API, and passes failures back as values or
 * text instead of throwing.
 */
#include <windows.h>

#include <io.h>

#include <cstdio>

#include "system/file_system.h"
#include "system/windows_error_win32.h"

namespace vanisk::cli {

FileFacts examineFile(const std::string& path) {
    FileFacts facts;
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) {
        const DWORD code = GetLastError();
        // Uses the POSIX wording for a missing file or path, so both systems report it alike.
        facts.error = code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND ? "No such file or directory"
                                                                                    : windowsErrorText(code);
        return facts;
    }
    facts.exists = true;
    facts.folder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    facts.regular = !facts.folder && (data.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) == 0;
    facts.writable = (data.dwFileAttributes & FILE_ATTRIBUTE_READONLY) == 0;
    // The cast comes before the shift because a 32-bit value cannot be shifted by 32; a high part
    // of 1 and a low part of 0 give 4 GiB.
    facts.size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    return facts;
}

bool sameFile(const std::string& first, const std::string& second) {
    auto identify = [](const std::string& path, BY_HANDLE_FILE_INFORMATION& information) {
        // Access 0 is enough to query a file's identity and needs no right to read it. Backup
        // semantics let the call open folders too.
        const HANDLE file = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (file == INVALID_HANDLE_VALUE) return false;
        const bool known = GetFileInformationByHandle(file, &information) != FALSE;
        CloseHandle(file);
        return known;
    };
    BY_HANDLE_FILE_INFORMATION a{};
    BY_HANDLE_FILE_INFORMATION b{};
    if (!identify(first, a) || !identify(second, b)) return false;
    // The index identifies a file only within its volume, so the serial number has to match as
    // well.
    return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
           a.nFileIndexLow == b.nFileIndexLow;
}

void removeFile(const char* path) { DeleteFileA(path); }

bool standardErrorIsTerminal() { return _isatty(_fileno(stderr)) != 0; }

// fflush hands the C buffer to the system before _commit pushes it to the disk.
bool flushToDisk(std::FILE* stream) { return std::fflush(stream) == 0 && _commit(_fileno(stream)) == 0; }

std::string replaceFile(const std::string& from, const std::string& to) {
    // Without the flag that allows copying, a move to another volume fails; write-through returns
    // only once the move is on disk.
    if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return "";
    return windowsErrorText(GetLastError());
}

}  // namespace vanisk::cli
