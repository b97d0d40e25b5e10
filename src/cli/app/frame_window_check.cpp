/*
 * Pairs each window of the started filter with the chain link at the same position and throws on
 * the first one that can hold no frame of the clip. A reversed window is caught even when the
 * clip's length is unknown, while the comparison with the last frame needs a count.
 */
#include "app/frame_window_check.h"

#include "app/cli_error.h"

namespace vanisk::cli {

namespace {

void checkFrameWindow(const FrameWindow& window, const std::string& origin, const ClipFrames& clip,
                      const std::string& input) {
    const std::string start = std::to_string(window.start);
    const std::string where = origin.empty() ? "" : origin + ": ";
    if (window.end != 0 && window.end < window.start) {
        throw CliError(where + "--end " + std::to_string(window.end) + " is before --start " + start +
                           ": the frame window holds no frame (--end 0 means no end)",
                       kUsageStatus);
    }
    if (clip.count <= 0) return;
    const int64_t last = int64_t{clip.firstFrame} + clip.count - 1;
    // Numbered from 1 with 100 frames, the last is 100: an exact count refuses --start 101, an
    // inexact one lets 101 pass and refuses 102.
    if (int64_t{window.start} <= last + (clip.countExact ? 0 : 1)) return;
    throw CliError(input + ": " + where + "--start " + start + " lies past the clip's last frame, " + std::to_string(last) +
                   " (its " + std::to_string(clip.count) + " frames are numbered from " +
                   std::to_string(clip.firstFrame) + "): no frame would be filtered");
}

}  // namespace

void checkFrameWindows(const FrameFilter& filter, const FilterRunOptions& options, const ClipFrames& clip,
                       const std::string& input) {
    const std::vector<ChainLink> links = chainLinks(options);
    for (std::size_t at = 0; at < filter.windows().size() && at < links.size(); ++at) {
        checkFrameWindow(filter.windows()[at], links[at].origin, clip, input);
    }
}

}  // namespace vanisk::cli
