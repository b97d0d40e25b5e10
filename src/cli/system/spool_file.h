// A temporary file of fixed-size slots that no one else can open and that
// leaves with the process on every way out: frames that must wait for a
// while go there instead of staying in memory (the motion fill's look-ahead
// on standard input, which is read once only). POSIX: the file has no name
// from the start (or loses it at once where the file system cannot make one
// without). Windows: the system deletes it when its handle closes, which it
// also does for a process that is killed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace vanisk::cli {

class SpoolFile {
public:
    // `slots` slots of `slotBytes` each, in the system's temporary folder
    // (TMPDIR, else /tmp; on Windows the folder GetTempPath names). `purpose`
    // says in errors what the file is for. Throws CliError naming the
    // folder when no file can be made there.
    SpoolFile(std::size_t slotBytes, std::size_t slots, std::string purpose);
    ~SpoolFile();
    SpoolFile(const SpoolFile&) = delete;
    SpoolFile& operator=(const SpoolFile&) = delete;

    // The slot's bytes, written or read whole; throw CliError naming the
    // folder (and the room the file takes) when the system refuses, for
    // instance with the folder full.
    void write(std::size_t slot, const void* bytes);
    void read(std::size_t slot, void* bytes);

    const std::string& folder() const { return folder_; }

private:
    // "FOLDER: cannot WHAT the temporary file PURPOSE (room): REASON; set VARIABLE ...".
    [[noreturn]] void fail(const std::string& what, const std::string& reason) const;
    static const char* const kFolderVariable;  // the environment variable that moves the folder

    std::string folder_;
    std::size_t slotBytes_;
    std::size_t slots_;
    std::string purpose_;
    intptr_t handle_ = -1;  // the descriptor, or the Windows HANDLE
};

}  // namespace vanisk::cli
