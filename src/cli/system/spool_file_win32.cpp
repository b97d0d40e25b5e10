/*
 * Keeps fixed-size slots in one temporary file that lives as long as its handle. The constructor
 * tries names in the temporary folder until a new file can be created, write() and read() turn a
 * slot number into a byte offset, and whole() moves the bytes in as many calls as that takes. The
 * helpers return an error as text, and the members pass it to fail() with the word for what was
 * being done.
 */
#include <windows.h>

#include <cstdio>
#include <utility>

#include "system/spool_file.h"
#include "system/windows_error_win32.h"

namespace vanisk::cli {

const char* const SpoolFile::kFolderVariable = "TMP";

namespace {

std::string temporaryFolder() {
    char folder[MAX_PATH + 1];
    const DWORD length = GetTempPathA(sizeof folder, folder);
    // Zero means the call failed, and a length above MAX_PATH means the path did not fit, so the
    // buffer holds nothing usable; the current folder serves instead.
    if (length == 0 || length > MAX_PATH) return ".";
    std::string named(folder, length);
    if (named.size() > 3 && (named.back() == '\\' || named.back() == '/')) named.pop_back();  // not "C:\"
    return named;
}

HANDLE fileOf(intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

// Moves `size` bytes at `offset` with `step` (ReadFile or WriteFile, each
// call at its own position) until all are moved; an empty string, or why not.
template <typename Step>
std::string whole(HANDLE file, void* bytes, std::size_t size, uint64_t offset, Step step) {
    auto* at = static_cast<char*>(bytes);
    while (size > 0) {
        // Each call carries its own 64-bit position, split into two halves: offset 0x100000010
        // gives OffsetHigh 1 and Offset 0x10. Nothing depends on where an earlier call left the
        // file pointer, so slots can be visited in any order.
        OVERLAPPED position{};
        position.Offset = static_cast<DWORD>(offset & 0xffffffffu);
        position.OffsetHigh = static_cast<DWORD>(offset >> 32);
        DWORD moved = 0;
        if (!step(file, at, static_cast<DWORD>(size), &moved, &position)) return windowsErrorText(GetLastError());
        if (moved == 0) return "the file ended early";
        at += moved;
        size -= moved;
        offset += moved;
    }
    return "";
}

}  // namespace

SpoolFile::SpoolFile(std::size_t slotBytes, std::size_t slots, std::string purpose)
    : folder_(temporaryFolder()), slotBytes_(slotBytes), slots_(slots), purpose_(std::move(purpose)) {
    const std::string prefix = folder_ + (folder_.back() == '\\' ? "" : "\\") + "vanisk-spool-";
    const DWORD seed = GetTickCount() ^ (GetCurrentProcessId() << 16);
    HANDLE file = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 100 && file == INVALID_HANDLE_VALUE; ++attempt) {
        char suffix[16];
        // The mask keeps the number to six hex digits, which fit the buffer. The odd step gives
        // every attempt a different name: from seed 0 come 000000, 001eef and so on.
        std::snprintf(suffix, sizeof suffix, "%06lx", static_cast<unsigned long>((seed + attempt * 7919u) & 0xffffff));
        // CREATE_NEW: never a file someone else placed there. No sharing, and
        // deleted with its handle, also when the process is killed.
        file = CreateFileA((prefix + suffix + ".tmp").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        // Only a name already taken is worth another attempt; any other error would most likely
        // repeat, so it ends the loop and is reported below.
        if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) break;
    }
    if (file == INVALID_HANDLE_VALUE) fail("make", windowsErrorText(GetLastError()));
    handle_ = reinterpret_cast<intptr_t>(file);
}

SpoolFile::~SpoolFile() {
    if (handle_ != -1) CloseHandle(fileOf(handle_));
}

void SpoolFile::write(std::size_t slot, const void* bytes) {
    // The const is cast away only because whole() serves both directions; WriteFile just reads
    // from the buffer. The slot is widened to 64 bits before the multiplication, so offsets past 4
    // GiB stay right where size_t has 32 bits.
    const std::string failed = whole(fileOf(handle_), const_cast<void*>(bytes), slotBytes_,
                                     static_cast<uint64_t>(slot) * slotBytes_,
                                     [](HANDLE file, void* at, DWORD size, DWORD* moved, OVERLAPPED* position) {
                                         return WriteFile(file, at, size, moved, position);
                                     });
    if (!failed.empty()) fail("write", failed);
}

void SpoolFile::read(std::size_t slot, void* bytes) {
    const std::string failed = whole(fileOf(handle_), bytes, slotBytes_, static_cast<uint64_t>(slot) * slotBytes_,
                                     [](HANDLE file, void* at, DWORD size, DWORD* moved, OVERLAPPED* position) {
                                         return ReadFile(file, at, size, moved, position);
                                     });
    if (!failed.empty()) fail("read", failed);
}

}  // namespace vanisk::cli
