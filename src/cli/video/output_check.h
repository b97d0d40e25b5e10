// Whether ffmpeg wrote the whole of an output it ended well.
//
// ffmpeg ends with status 0 when only its last writes failed: the parts a
// container writes as it closes (a Matroska file's last cluster and index,
// an MP4's index) go out after every frame was taken, and a failure there
// changes nothing of its exit status. Such writes fail when the file system
// fills up or the file meets the size limit just then, so where the finished
// file may have met either, its video packets are counted. POSIX only.
#pragma once

#include <cstdint>
#include <string>

namespace vanisk::cli {

// Why the file at `path` is not the whole output of `frames` frames ("No
// space left on device", "File too large"), or "" when it is.
std::string incompleteOutput(const std::string& ffprobe, const std::string& path, int64_t frames);

}  // namespace vanisk::cli
