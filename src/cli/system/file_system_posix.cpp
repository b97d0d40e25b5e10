/*
 * Answers the host's file questions with stat and access, and passes failures back as values or
 * text instead of throwing.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include <cerrno>
#include <cstring>

#include "system/file_system.h"

namespace vanisk::cli {

FileFacts examineFile(const std::string& path) {
    FileFacts facts;
    struct stat status {};
    // stat follows links, so the facts describe the target and a dangling link counts as missing.
    if (stat(path.c_str(), &status) != 0) {
        facts.error = std::strerror(errno);
        return facts;
    }
    facts.exists = true;
    facts.regular = S_ISREG(status.st_mode);
    facts.folder = S_ISDIR(status.st_mode);
    facts.writable = access(path.c_str(), W_OK) == 0 && (status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
    facts.size = static_cast<uint64_t>(status.st_size);
    return facts;
}

bool sameFile(const std::string& first, const std::string& second) {
    struct stat a {};
    struct stat b {};
    if (stat(first.c_str(), &a) != 0 || stat(second.c_str(), &b) != 0) return false;
    // Inode numbers are unique only within one device.
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

void removeFile(const char* path) { unlink(path); }

bool standardErrorIsTerminal() { return isatty(2) != 0; }

// fflush must come first: fsync sees only what has left the C buffer.
bool flushToDisk(std::FILE* stream) { return std::fflush(stream) == 0 && fsync(fileno(stream)) == 0; }

// rename swaps the file in one step, but fails across file systems.
std::string replaceFile(const std::string& from, const std::string& to) {
    if (std::rename(from.c_str(), to.c_str()) == 0) return "";
    return std::strerror(errno);
}

}  // namespace vanisk::cli
