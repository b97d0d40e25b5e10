// The few file-system questions the host asks before it reads or writes.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace vanisk::cli {

struct FileFacts {
    bool exists = false;
    bool regular = false;  // a plain file, whose size is known in advance
    bool folder = false;
    // We may write it: the system allows it and it is not marked read-only
    // (no write bit at all: not even root replaces it then).
    bool writable = false;
    uint64_t size = 0;
    std::string error;  // why it could not be examined, when it does not exist
};

FileFacts examineFile(const std::string& path);

// True when both paths name the same existing file (also through links).
bool sameFile(const std::string& first, const std::string& second);

// Removes a file; safe to call from a signal handler.
void removeFile(const char* path);

// True when standard error is a terminal (a console), where an updating
// progress line makes sense.
bool standardErrorIsTerminal();

// Pushes what the stream wrote to the disk; false when that failed.
bool flushToDisk(std::FILE* stream);

// Renames `from` over `to`, replacing it; returns an empty string, or why not.
std::string replaceFile(const std::string& from, const std::string& to);

}  // namespace vanisk::cli
