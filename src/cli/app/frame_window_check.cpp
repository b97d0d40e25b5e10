#include "app/frame_window_check.h"

#include "app/cli_error.h"

namespace vanisk::cli {

void checkFrameWindow(const FrameWindow& window, const ClipFrames& clip, const std::string& input) {
    const std::string start = std::to_string(window.start);
    if (window.end != 0 && window.end < window.start) {
        throw CliError("--end " + std::to_string(window.end) + " is before --start " + start +
                           ": the frame window holds no frame (--end 0 means no end)",
                       kUsageStatus);
    }
    if (clip.count <= 0) return;
    const int64_t last = int64_t{clip.firstFrame} + clip.count - 1 + (clip.countExact ? 0 : 1);
    if (int64_t{window.start} <= last) return;
    throw CliError(input + ": --start " + start + " lies past the clip's last frame, " + std::to_string(last) +
                   " (its " + std::to_string(clip.count) + " frames are numbered from " +
                   std::to_string(clip.firstFrame) + "): no frame would be filtered");
}

}  // namespace vanisk::cli
