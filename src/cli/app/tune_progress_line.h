// Progress of the settings search on stderr: one updating line while frames
// are read and settings measured, on a terminal only, nothing with --quiet;
// cleared when the search ends, before the result's lines. The same on both
// systems (it pads with spaces rather than erasing with a terminal code,
// which an old Windows console prints as it stands).
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

#include "tune/tune.h"

namespace vanisk::cli {

class TuneProgressLine {
public:
    explicit TuneProgressLine(bool quiet);
    ~TuneProgressLine();  // clears the line
    TuneProgressLine(const TuneProgressLine&) = delete;
    TuneProgressLine& operator=(const TuneProgressLine&) = delete;

    void reading(int runsRead, int runsPlanned);
    void measuring(const tune::TuneProgress& progress);
    void clear();

private:
    void show(const std::string& text);
    bool active_;
    std::chrono::steady_clock::time_point lastShown_;
    bool shown_ = false;
    std::size_t shownLength_ = 0;
};

// "tuning: 63 of at most 200 settings measured, best 23.41 dB on the pasted places, 0:03".
std::string tuneProgressText(const tune::TuneProgress& progress);

}  // namespace vanisk::cli
