#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "system/atomic_output.h"
#include "system/file_system.h"
#include "app/cli_error.h"
#include "system/pending_files.h"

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

}  // namespace

AtomicOutput::AtomicOutput(const std::string& outputPath) : outputPath_(outputPath) {
    const std::string folder = folderOf(outputPath);
    struct stat folderStatus {};
    if (stat(folder.c_str(), &folderStatus) != 0 || !S_ISDIR(folderStatus.st_mode)) {
        throw CliError(outputPath + ": the output folder " + folder + " does not exist");
    }
    struct stat outputStatus {};
    if (stat(outputPath.c_str(), &outputStatus) == 0 && S_ISDIR(outputStatus.st_mode)) {
        throw CliError(outputPath + ": is a folder, not a file");
    }
    // Keep the output's extension last: encoders choose the container by it.
    const std::string name = nameOf(outputPath);
    const std::size_t dot = name.rfind('.');
    const std::string extension = dot == std::string::npos || dot == 0 ? "" : name.substr(dot);
    std::string pattern = folder + "/." + name + ".vanisk-XXXXXX" + extension;
    const int descriptor = mkstemps(pattern.data(), static_cast<int>(extension.size()));
    if (descriptor < 0) {
        throw CliError(outputPath + ": cannot create a file in " + folder + ": " + std::strerror(errno));
    }
    fchmod(descriptor, 0666 & ~[] {
        const mode_t mask = umask(0);
        umask(mask);
        return mask;
    }());
    temporaryPath_ = pattern;
    registerPendingFile(temporaryPath_);
    stream_ = fdopen(descriptor, "wb");
    if (stream_ == nullptr) {
        close(descriptor);
        unlink(temporaryPath_.c_str());
        unregisterPendingFile(temporaryPath_);
        throw CliError(outputPath + ": cannot write: " + std::strerror(errno));
    }
}

}  // namespace vanisk::cli
