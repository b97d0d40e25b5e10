#include "video/progress_line.h"

#include <unistd.h>

#include <cstdio>

namespace vanisk::cli {

ProgressLine::ProgressLine(bool quiet, int64_t total, std::string outputName)
    : quiet_(quiet),
      terminal_(isatty(2) != 0),
      total_(total),
      outputName_(std::move(outputName)),
      start_(std::chrono::steady_clock::now()),
      lastShown_(start_) {}

double ProgressLine::elapsedSeconds() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

void ProgressLine::update(int64_t framesDone) {
    if (quiet_ || !terminal_) return;
    const auto now = std::chrono::steady_clock::now();
    if (shown_ && now - lastShown_ < std::chrono::milliseconds(200)) return;
    lastShown_ = now;
    shown_ = true;
    const double elapsed = elapsedSeconds();
    const double rate = elapsed > 0 ? static_cast<double>(framesDone) / elapsed : 0;
    std::string line = "\rframe " + std::to_string(framesDone);
    if (total_ > 0) {
        line.push_back('/');
        line += std::to_string(total_);
    }
    char figures[96];
    std::snprintf(figures, sizeof figures, "  %.1f fps  elapsed %s", rate, formatClock(elapsed).c_str());
    line += figures;
    if (total_ > 0 && rate > 0) {
        const double remaining = static_cast<double>(total_ > framesDone ? total_ - framesDone : 0) / rate;
        line += "  ETA " + formatClock(remaining);
    }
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
