#include "video/output_check.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

#include "video/video_probe.h"

namespace vanisk::cli {

namespace {

// More than ffmpeg writes at once (its output buffer holds 32 KiB): a file
// that ended closer than this to a limit may have been cut there.
constexpr uint64_t kRoomMargin = uint64_t{1} << 20;

// The error its last writes met where the file ended near a limit (the size
// limit ffmpeg inherited from us, or the space its file system has left for
// this user), 0 where it ended well inside both.
int limitNear(const std::string& path) {
    struct stat file {};
    if (stat(path.c_str(), &file) != 0) return errno;
    const uint64_t size = static_cast<uint64_t>(file.st_size);
    rlimit limit {};
    if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        size + kRoomMargin >= static_cast<uint64_t>(limit.rlim_cur)) {
        return EFBIG;
    }
    struct statvfs disk {};
    if (statvfs(path.c_str(), &disk) == 0) {
        // The blocks kept for the superuser are free to a run as root.
        const uint64_t blocks = geteuid() == 0 ? disk.f_bfree : disk.f_bavail;
        if (blocks * disk.f_frsize < kRoomMargin) return ENOSPC;
    }
    return 0;
}

}  // namespace

std::string incompleteOutput(const std::string& ffprobe, const std::string& path, int64_t frames) {
    const int limit = limitNear(path);
    if (limit == 0) return "";
    const std::optional<int64_t> packets = countVideoPackets(ffprobe, path, "v:0");
    if (packets && *packets >= frames) return "";
    return std::strerror(limit);
}

}  // namespace vanisk::cli
