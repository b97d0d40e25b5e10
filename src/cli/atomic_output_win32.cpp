/*
 * Writes an output on Windows under a temporary name beside the target and moves it into place
 * only on commit(). The constructor picks an unused name, opens it through the Win32 API and wraps
 * the handle in a C stream. After that the file is either moved by commit() or deleted by the
 * destructor. The file is opened without sharing, so each path has to close the stream before it
 * moves or deletes the file. A fixed table of pending paths lets removePendingTemporaryFiles()
 * delete them without an AtomicOutput at hand.
 */
#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "atomic_output.h"
#include "cli_error.h"
#include "file_system.h"

namespace vanisk::cli {

namespace {

constexpr int kMaxPending = 4;
char pendingPaths[kMaxPending][4096];
std::atomic<bool> pendingUsed[kMaxPending];

void registerPending(const std::string& path) {
    // A path too long for a slot is not listed, and neither is one that comes when all four slots
    // are taken; writing and committing go on without the entry.
    if (path.size() >= sizeof pendingPaths[0]) return;
    for (int i = 0; i < kMaxPending; ++i) {
        if (!pendingUsed[i].load()) {
            std::memcpy(pendingPaths[i], path.c_str(), path.size() + 1);
            // Set last, so that whoever sees the flag finds the whole path in the slot.
            pendingUsed[i].store(true);
            return;
        }
    }
}

void unregisterPending(const std::string& path) {
    for (int i = 0; i < kMaxPending; ++i) {
        if (pendingUsed[i].load() && path == pendingPaths[i]) pendingUsed[i].store(false);
    }
}

std::size_t lastSeparator(const std::string& path) { return path.find_last_of("/\\"); }

std::string folderOf(const std::string& path) {
    const std::size_t separator = lastSeparator(path);
    if (separator == std::string::npos) return ".";
    // A root keeps its separator: "C:\clip.bmp" gives "C:\", since "C:" alone would mean the
    // current folder of that drive. "\clip.bmp" gives "\" in the same way.
    if (separator == 0 || (separator == 2 && path[1] == ':')) return path.substr(0, separator + 1);
    return path.substr(0, separator);
}

std::string nameOf(const std::string& path) {
    const std::size_t separator = lastSeparator(path);
    return separator == std::string::npos ? path : path.substr(separator + 1);
}

std::string lastErrorText() {
    char text[256] = {};
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                        GetLastError(), 0, text, sizeof text, nullptr);
    std::string message(text, length);
    // System messages usually end with a full stop and a line break, which would break up the
    // one-line error they are put into.
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == '.')) {
        message.pop_back();
    }
    return message;
}

}  // namespace

void removePendingTemporaryFiles() {
    for (int i = 0; i < kMaxPending; ++i) {
        if (pendingUsed[i].load()) DeleteFileA(pendingPaths[i]);
    }
}

AtomicOutput::AtomicOutput(const std::string& outputPath) : outputPath_(outputPath) {
    const std::string folder = folderOf(outputPath);
    const FileFacts folderFacts = examineFile(folder);
    if (!folderFacts.exists || !folderFacts.folder) {
        throw CliError(outputPath + ": the output folder " + folder + " does not exist");
    }
    if (examineFile(outputPath).folder) throw CliError(outputPath + ": is a folder, not a file");

    const std::string name = nameOf(outputPath);
    const std::size_t dot = name.rfind('.');
    const std::string extension = dot == std::string::npos || dot == 0 ? "" : name.substr(dot);
    // The separator is added only when the folder does not end in one, as a root such as "C:\"
    // does.
    const std::string prefix = (folder.back() == '\\' || folder.back() == '/' ? folder : folder + "\\") + "." + name;
    HANDLE file = INVALID_HANDLE_VALUE;
    // Tick count and process id make two runs unlikely to try the same names; CREATE_NEW settles
    // it if they do.
    DWORD seed = GetTickCount() ^ (GetCurrentProcessId() << 16);
    for (int attempt = 0; attempt < 100 && file == INVALID_HANDLE_VALUE; ++attempt) {
        char suffix[16];
        // Always six hex digits, as the value is cut to 24 bits. Each attempt adds 7919 (hex
        // 1eef), so a seed of 1 tries "000001" and then "001ef0".
        std::snprintf(suffix, sizeof suffix, "%06lx", static_cast<unsigned long>((seed + attempt * 7919u) & 0xffffff));
        temporaryPath_ = prefix + ".vanisk-" + suffix + extension;
        // CREATE_NEW: never reuse a file someone else placed there.
        file = CreateFileA(temporaryPath_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
        // Only a name already taken is worth another attempt. Any other error would come back each
        // time, so it ends the loop and is reported below.
        if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) break;
    }
    if (file == INVALID_HANDLE_VALUE) {
        throw CliError(outputPath + ": cannot create a file in " + folder + ": " + lastErrorText());
    }
    registerPending(temporaryPath_);
    const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_WRONLY | _O_BINARY);
    stream_ = descriptor < 0 ? nullptr : _fdopen(descriptor, "wb");
    if (stream_ == nullptr) {
        // Once _open_osfhandle succeeds, the descriptor owns the handle and _close closes both.
        // The handle is closed directly only when there is no descriptor.
        if (descriptor < 0) {
            CloseHandle(file);
        } else {
            _close(descriptor);
        }
        // Deleting comes after closing, because the open handle shares no access. It is done here
        // since the destructor does not run for a constructor that throws.
        DeleteFileA(temporaryPath_.c_str());
        unregisterPending(temporaryPath_);
        throw CliError(outputPath + ": cannot write: " + std::strerror(errno));
    }
}

AtomicOutput::~AtomicOutput() {
    if (stream_ != nullptr) std::fclose(stream_);
    if (!committed_) {
        DeleteFileA(temporaryPath_.c_str());
        unregisterPending(temporaryPath_);
    }
}

void AtomicOutput::closeStream() {
    if (stream_ == nullptr) return;
    const bool failed = std::fclose(stream_) != 0;
    // Cleared even on failure, so that neither the destructor nor a later commit() touches the
    // closed stream.
    stream_ = nullptr;
    if (failed) throw CliError(outputPath_ + ": writing failed: " + std::strerror(errno));
}

void AtomicOutput::commit() {
    if (stream_ != nullptr) {
        // fflush hands the C buffer to the system and _commit asks the system to write it to disk.
        // The stream is closed next even if either fails, and the file is moved only when both
        // succeeded.
        const bool failed = std::fflush(stream_) != 0 || _commit(_fileno(stream_)) != 0;
        closeStream();
        if (failed) throw CliError(outputPath_ + ": writing failed: " + std::strerror(errno));
    }
    // Without the replace flag the move would fail on an existing output. If it fails for another
    // reason, committed_ stays false and the destructor deletes the temporary file.
    if (!MoveFileExA(temporaryPath_.c_str(), outputPath_.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        throw CliError(outputPath_ + ": cannot replace it: " + lastErrorText());
    }
    committed_ = true;
    unregisterPending(temporaryPath_);
}

}  // namespace vanisk::cli
