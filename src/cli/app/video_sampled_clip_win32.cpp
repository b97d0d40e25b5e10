#include "app/cli_error.h"
#include "app/sampled_clip.h"

namespace vanisk::cli {

// vanisk.exe has no ffmpeg: it reads raw frames only.
SampledClip openVideoClip(const std::string&) {
    throw CliError("tune: vanisk.exe reads raw frames only; use --raw WxH", kUsageStatus);
}

}  // namespace vanisk::cli
