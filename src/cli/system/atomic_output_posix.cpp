#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>

#include "app/cli_error.h"
#include "system/atomic_output.h"
#include "system/file_system.h"

namespace vanisk::cli {

namespace {

std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string extensionOf(const std::string& name) {
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? "" : name.substr(dot);
}

// The file a symbolic link leads to (through every link on the way), which
// need not exist yet; the path itself when it is no link.
std::string throughLinks(std::string path) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat status {};
        if (lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return path;
        char target[PATH_MAX];
        const ssize_t length = readlink(path.c_str(), target, sizeof target - 1);
        if (length <= 0) return path;
        target[length] = '\0';
        path = target[0] == '/' ? std::string(target) : folderOf(path) + "/" + target;
    }
    return path;
}

mode_t currentUmask() {
    const mode_t mask = umask(0);
    umask(mask);
    return mask;
}

const char kMarker[] = ".vanisk-";

// The hidden name of a temporary file: ".NAME.vanisk-PID-XXXXXX.EXT", the
// output's extension last because encoders choose the container by it.
std::string hiddenPattern(const std::string& folder, const std::string& name) {
    return folder + "/." + name + kMarker + std::to_string(getpid()) + "-XXXXXX" + extensionOf(name);
}

// The process that made a hidden temporary file of ours, or 0 when the
// name is not of our making.
pid_t makerOf(const std::string& name) {
    if (name.empty() || name[0] != '.') return 0;
    const std::size_t marker = name.rfind(kMarker);
    if (marker == std::string::npos) return 0;
    std::size_t at = marker + sizeof kMarker - 1;
    long pid = 0;
    const std::size_t digits = at;
    while (at < name.size() && std::isdigit(static_cast<unsigned char>(name[at])) && pid < 100000000) {
        pid = pid * 10 + (name[at++] - '0');
    }
    if (at == digits || at >= name.size() || name[at] != '-') return 0;
    ++at;
    for (int i = 0; i < 6; ++i, ++at) {
        if (at >= name.size() || !std::isalnum(static_cast<unsigned char>(name[at]))) return 0;
    }
    if (at != name.size() && name[at] != '.') return 0;
    return static_cast<pid_t>(pid);
}

// Removes our hidden temporary files in `folder` whose process is gone:
// what a killed run left where the unnamed file was not available.
void removeLeftovers(const std::string& folder) {
    DIR* entries = opendir(folder.c_str());
    if (entries == nullptr) return;
    while (const dirent* entry = readdir(entries)) {
        const std::string name = entry->d_name;
        const pid_t maker = makerOf(name);
        if (maker <= 0 || maker == getpid()) continue;
        if (kill(maker, 0) == 0 || errno != ESRCH) continue;
        unlinkat(dirfd(entries), name.c_str(), 0);
    }
    closedir(entries);
}

std::string descriptorPath(int descriptor) { return "/proc/self/fd/" + std::to_string(descriptor); }

}  // namespace

AtomicOutput::AtomicOutput(const std::string& outputPath, ExistingOutput existing, bool nameless)
    : outputPath_(outputPath), existing_(existing) {
    // A file size limit must end a write with an error we clean up after,
    // not end the process (the same for ffmpeg, which inherits this).
    signal(SIGXFSZ, SIG_IGN);
    targetPath_ = throughLinks(outputPath);
    const std::string folder = folderOf(targetPath_);
    struct stat folderStatus {};
    if (stat(folder.c_str(), &folderStatus) != 0 || !S_ISDIR(folderStatus.st_mode)) {
        throw CliError(outputPath + ": the output folder " + folder + " does not exist");
    }
    checkExistingOutput(targetPath_ == outputPath ? outputPath : targetPath_, existing);
    removeLeftovers(folder);
    if (nameless) openUnnamed(folder);
    if (anchor_ < 0) openHidden(folder, nameOf(targetPath_));
}

void AtomicOutput::openUnnamed(const std::string& folder) {
    // Left open across exec (no O_CLOEXEC): ffmpeg writes the file through
    // its own copy of this descriptor.
    int descriptor = open(folder.c_str(), O_TMPFILE | O_RDWR, 0666);
    if (descriptor < 0) {
        // No O_TMPFILE here (an old kernel, a file system without it): the
        // hidden file says why it cannot be made, if it cannot.
        return;
    }
    // A child's descriptors 0 to 3 are its pipes: ours must lie above them
    // to reach it unchanged (a host started with a standard stream closed
    // gets low numbers).
    if (descriptor <= 3) {
        const int moved = fcntl(descriptor, F_DUPFD, 4);
        close(descriptor);
        if (moved < 0) return;
        descriptor = moved;
    }
    const int copy = dup(descriptor);
    stream_ = copy < 0 ? nullptr : fdopen(copy, "wb");
    if (stream_ == nullptr) {
        const int error = errno;
        if (copy >= 0) close(copy);
        close(descriptor);
        throw CliError(outputPath_ + ": cannot write: " + std::strerror(error));
    }
    anchor_ = descriptor;
    temporaryPath_ = descriptorPath(descriptor);
}

void AtomicOutput::openHidden(const std::string& folder, const std::string& name) {
    std::string pattern = hiddenPattern(folder, name);
    const int descriptor = mkostemps(pattern.data(), static_cast<int>(extensionOf(name).size()), O_CLOEXEC);
    if (descriptor < 0) {
        throw CliError(outputPath_ + ": cannot create a file in " + folder + ": " + std::strerror(errno));
    }
    fchmod(descriptor, 0666 & ~currentUmask());
    temporaryPath_ = pattern;
    stream_ = fdopen(descriptor, "wb");
    if (stream_ == nullptr) {
        const int error = errno;
        close(descriptor);
        unlink(temporaryPath_.c_str());
        throw CliError(outputPath_ + ": cannot write: " + std::strerror(error));
    }
}

AtomicOutput::~AtomicOutput() {
    if (stream_ != nullptr) std::fclose(stream_);
    if (anchor_ >= 0) {
        close(anchor_);  // an unnamed file vanishes with its last descriptor
    } else if (!committed_ && !temporaryPath_.empty()) {
        removeFile(temporaryPath_.c_str());
    }
}

void AtomicOutput::commit() {
    // What we wrote ourselves goes to the disk first; a file another
    // process (ffmpeg) wrote and closed is taken as it is.
    if (stream_ != nullptr) {
        const bool failed = !flushToDisk(stream_);
        const int error = errno;
        closeStream();
        if (failed) throw CliError(outputPath_ + ": writing failed: " + std::strerror(error));
    }
    if (anchor_ >= 0) {
        // A new output gets its name in one step; an existing one (with -y)
        // is replaced by a rename from a hidden name, as the named file is.
        if (linkat(AT_FDCWD, temporaryPath_.c_str(), AT_FDCWD, targetPath_.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            committed_ = true;
            return;
        }
        if (errno != EEXIST) throw CliError(outputPath_ + ": cannot write it: " + std::strerror(errno));
        // It appeared while we worked: the same rules as at the start.
        checkExistingOutput(outputPath_, existing_);
        const std::string folder = folderOf(targetPath_);
        std::string hidden;
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::string pattern = hiddenPattern(folder, nameOf(targetPath_));
            // A free name, taken at once by the link below.
            const int probe = mkostemps(pattern.data(), static_cast<int>(extensionOf(targetPath_).size()), O_CLOEXEC);
            if (probe < 0) throw CliError(outputPath_ + ": cannot create a file in " + folder + ": " + std::strerror(errno));
            close(probe);
            unlink(pattern.c_str());
            if (linkat(AT_FDCWD, temporaryPath_.c_str(), AT_FDCWD, pattern.c_str(), AT_SYMLINK_FOLLOW) == 0) {
                hidden = pattern;
                break;
            }
            if (errno != EEXIST) throw CliError(outputPath_ + ": cannot write it: " + std::strerror(errno));
        }
        if (hidden.empty()) throw CliError(outputPath_ + ": cannot create a file in " + folder);
        if (const std::string error = replaceFile(hidden, targetPath_); !error.empty()) {
            unlink(hidden.c_str());
            throw CliError(outputPath_ + ": cannot replace it: " + error);
        }
        committed_ = true;
        return;
    }
    checkExistingOutput(outputPath_, existing_);
    if (const std::string error = replaceFile(temporaryPath_, targetPath_); !error.empty()) {
        throw CliError(outputPath_ + ": cannot replace it: " + error);
    }
    committed_ = true;
}

}  // namespace vanisk::cli
