/*
 * Writes an output under a temporary name beside its destination and renames it into place once
 * complete, so a failed run leaves an existing file as it was. The constructor creates the
 * temporary file and opens stream_ on it, and commit() flushes, closes and renames it. The
 * destructor deletes the temporary file unless commit() reached its end, so every early exit after
 * construction cleans up through it.
 */
#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <cstring>

#include "system/atomic_output.h"
#include "app/cli_error.h"
#include "system/windows_error_win32.h"
#include "system/file_system.h"

namespace vanisk::cli {

namespace {

std::size_t lastSeparator(const std::string& path) { return path.find_last_of("/\\"); }

std::string folderOf(const std::string& path) {
    const std::size_t separator = lastSeparator(path);
    if (separator == std::string::npos) return ".";
    // Keeps the separator of a root: "C:\a.mp4" gives "C:\" and "\a.mp4" gives "\", while
    // "out\a.mp4" gives "out".
    if (separator == 0 || (separator == 2 && path[1] == ':')) return path.substr(0, separator + 1);
    return path.substr(0, separator);
}

std::string nameOf(const std::string& path) {
    const std::size_t separator = lastSeparator(path);
    return separator == std::string::npos ? path : path.substr(separator + 1);
}

}  // namespace

AtomicOutput::AtomicOutput(const std::string& outputPath, ExistingOutput existing, bool)
    : outputPath_(outputPath), targetPath_(outputPath), existing_(existing) {
    const std::string folder = folderOf(outputPath);
    const FileFacts folderFacts = examineFile(folder);
    if (!folderFacts.exists || !folderFacts.folder) {
        throw CliError(outputPath + ": the output folder " + folder + " does not exist");
    }
    checkExistingOutput(outputPath, existing);

    const std::string name = nameOf(outputPath);
    const std::size_t dot = name.rfind('.');
    // The temporary name ends in the same extension as the output; a leading dot alone, as in
    // ".clip", counts as no extension.
    const std::string extension = dot == std::string::npos || dot == 0 ? "" : name.substr(dot);
    const std::string prefix = (folder.back() == '\\' || folder.back() == '/' ? folder : folder + "\\") + "." + name;
    HANDLE file = INVALID_HANDLE_VALUE;
    DWORD seed = GetTickCount() ^ (GetCurrentProcessId() << 16);
    for (int attempt = 0; attempt < 100 && file == INVALID_HANDLE_VALUE; ++attempt) {
        char suffix[16];
        // A hundred steps of 7919 stay far below the 24-bit mask, so no suffix comes up twice.
        std::snprintf(suffix, sizeof suffix, "%06lx", static_cast<unsigned long>((seed + attempt * 7919u) & 0xffffff));
        temporaryPath_ = prefix + ".vanisk-" + suffix + extension;
        // CREATE_NEW: never reuse a file someone else placed there.
        file = CreateFileA(temporaryPath_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
        // Only a name already taken is worth another try; other errors would repeat.
        if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) break;
    }
    if (file == INVALID_HANDLE_VALUE) {
        throw CliError(outputPath + ": cannot create a file in " + folder + ": " + windowsErrorText(GetLastError()));
    }
    const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_WRONLY | _O_BINARY);
    stream_ = descriptor < 0 ? nullptr : _fdopen(descriptor, "wb");
    if (stream_ == nullptr) {
        if (descriptor < 0) {
            // Until a descriptor owns the handle we must close it ourselves; afterwards closing
            // the descriptor closes both. The destructor does not run when the constructor throws,
            // hence the explicit delete.
            CloseHandle(file);
        } else {
            _close(descriptor);
        }
        DeleteFileA(temporaryPath_.c_str());
        throw CliError(outputPath + ": cannot write: " + std::strerror(errno));
    }
}

AtomicOutput::~AtomicOutput() {
    // Close before deleting: the file was opened without sharing.
    if (stream_ != nullptr) std::fclose(stream_);
    if (!committed_) removeFile(temporaryPath_.c_str());
}

void AtomicOutput::commit() {
    if (stream_ != nullptr) {
        const bool failed = !flushToDisk(stream_);
        // Kept before closing the stream can change errno.
        const int error = errno;
        closeStream();
        if (failed) throw CliError(outputPath_ + ": writing failed: " + std::strerror(error));
    }
    // Asked again because the destination may have changed since the constructor looked.
    checkExistingOutput(outputPath_, existing_);
    if (const std::string error = replaceFile(temporaryPath_, targetPath_); !error.empty()) {
        throw CliError(outputPath_ + ": cannot replace it: " + error);
    }
    committed_ = true;
}

}  // namespace vanisk::cli
