// Progress of a render on stderr: one updating line on a terminal, only a
// closing summary elsewhere, nothing with --quiet. POSIX only (isatty).
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "app/clock_text.h"

namespace vanisk::cli {

// The updating line's text: "frame 120/500, pass 1 of 2  30.0 fps  elapsed
// 0:04  ETA 0:29" (no count of the whole without a total, no pass with one).
std::string progressLineText(int64_t framesDone, int64_t total, int passes, double elapsedSeconds);

class ProgressLine {
public:
    // `total`: the expected frame count, 0 when unknown. With `passes` over
    // the same `total` frames, the line counts each pass's frames apart
    // ("frame 120/500, pass 1 of 2"), its time left over all of them.
    ProgressLine(bool quiet, int64_t total, std::string outputName, int passes = 1);
    void update(int64_t framesDone);
    // The summary line, with what was written ("libx264, yuv420p"); on a
    // terminal it replaces the updating line.
    void finish(int64_t framesDone, const std::string& writtenAs);
    // Clears the updating line before an error message is printed.
    void abandon();

private:
    double elapsedSeconds() const;
    bool quiet_;
    bool terminal_;
    int64_t total_;
    int passes_;
    std::string outputName_;
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point lastShown_;
    bool shown_ = false;
};

}  // namespace vanisk::cli
