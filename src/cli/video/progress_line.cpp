/*
 * Formats and prints how far a render has come. update() redraws one line on stderr at a limited
 * rate, abandon() wipes it, and finish() wipes it before printing the summary; the flag shown_
 * tells them whether a line is standing there.
 */
#include "video/progress_line.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace vanisk::cli {

std::string progressLineText(int64_t framesDone, int64_t total, int passes, double elapsed) {
    const double rate = elapsed > 0 ? static_cast<double>(framesDone) / elapsed : 0;
    const int64_t all = total * passes;
    // framesDone counts over all passes. With total 500 and 2 passes, 620 frames give pass index 1
    // and "frame 120/500, pass 2 of 2". The cap matters at the very end: 1000 / 500 would name a
    // third pass, while index 1 shows 500/500.
    const int64_t pass = total > 0 && passes > 1 ? std::min<int64_t>(framesDone / total, passes - 1) : 0;
    std::string line = "frame " + std::to_string(framesDone - pass * total);
    if (total > 0) {
        line.push_back('/');
        line += std::to_string(total);
    }
    if (passes > 1) line += ", pass " + std::to_string(pass + 1) + " of " + std::to_string(passes);
    char figures[96];
    std::snprintf(figures, sizeof figures, "  %.1f fps  elapsed %s", rate, formatClock(elapsed).c_str());
    line += figures;
    if (total > 0 && rate > 0) {
        // A total that was too low leaves zero seconds here, not a negative time.
        const double remaining = static_cast<double>(all > framesDone ? all - framesDone : 0) / rate;
        line += "  ETA " + formatClock(remaining);
    }
    return line;
}

ProgressLine::ProgressLine(bool quiet, int64_t total, std::string outputName, int passes)
    : quiet_(quiet),
      terminal_(isatty(2) != 0),
      total_(total),
      passes_(passes < 1 ? 1 : passes),
      outputName_(std::move(outputName)),
      start_(std::chrono::steady_clock::now()),
      lastShown_(start_) {}

double ProgressLine::elapsedSeconds() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

void ProgressLine::update(int64_t framesDone) {
    if (quiet_ || !terminal_) return;
    const auto now = std::chrono::steady_clock::now();
    // The first call draws at once, as does the first after abandon(); later ones wait 200 ms so
    // that fast renders do not flood the terminal.
    if (shown_ && now - lastShown_ < std::chrono::milliseconds(200)) return;
    lastShown_ = now;
    shown_ = true;
    // Appended piece by piece: GCC 12 takes "\r" + std::string for an
    // overlapping copy and warns (-Wrestrict) at -O2.
    std::string line = "\r";
    line += progressLineText(framesDone, total_, passes_, elapsedSeconds());
    // Erases to the end of the line, where a longer earlier text would otherwise show through.
    line += "\033[K";
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
}

void ProgressLine::abandon() {
    if (shown_) {
        std::fputs("\r\033[K", stderr);
        std::fflush(stderr);
        shown_ = false;
    }
}

void ProgressLine::finish(int64_t framesDone, const std::string& writtenAs) {
    if (quiet_) return;
    abandon();
    const double elapsed = elapsedSeconds();
    std::fprintf(stderr, "vanisk: %lld frames in %.1f s (%.1f fps) written to %s (%s)\n",
                 static_cast<long long>(framesDone), elapsed,
                 elapsed > 0 ? static_cast<double>(framesDone) / elapsed : 0.0, outputName_.c_str(),
                 writtenAs.c_str());
}

}  // namespace vanisk::cli
