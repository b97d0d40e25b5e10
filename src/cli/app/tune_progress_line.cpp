/*
 * Keeps one line of tuning progress up to date on stderr. Both reading() and measuring() make a
 * text and pass it to show(), which limits how often it is drawn and overwrites the previous one
 * in place. The length of the last text is remembered so that a shorter text, or clear(), can
 * blank what is left of it.
 */
#include "app/tune_progress_line.h"

#include <cstdio>

#include "app/clock_text.h"
#include "system/file_system.h"

namespace vanisk::cli {

std::string tuneProgressText(const tune::TuneProgress& progress) {
    char text[160];
    // Before the first measurement there is no best value to show, so only the elapsed time is
    // given.
    if (progress.settingsMeasured == 0) {
        std::snprintf(text, sizeof text, "tuning: measuring the first settings, %s",
                      formatClock(progress.elapsedSeconds).c_str());
    } else {
        std::snprintf(text, sizeof text,
                      "tuning: %d of at most %d settings measured, best %.2f dB on the pasted places, %s",
                      progress.settingsMeasured, progress.budget, progress.bestPsnr,
                      formatClock(progress.elapsedSeconds).c_str());
    }
    return text;
}

TuneProgressLine::TuneProgressLine(bool quiet) : active_(!quiet && standardErrorIsTerminal()) {}

TuneProgressLine::~TuneProgressLine() { clear(); }

void TuneProgressLine::reading(int runsRead, int runsPlanned) {
    show("tuning: reading frames, run " + std::to_string(runsRead) + " of " + std::to_string(runsPlanned));
}

void TuneProgressLine::measuring(const tune::TuneProgress& progress) { show(tuneProgressText(progress)); }

void TuneProgressLine::show(const std::string& text) {
    if (!active_) return;
    const auto now = std::chrono::steady_clock::now();
    // At most one redraw in 200 ms; texts that come sooner are dropped, not queued. The first
    // text, or the first after clear(), is drawn at once.
    if (shown_ && now - lastShown_ < std::chrono::milliseconds(200)) return;
    lastShown_ = now;
    std::string line = "\r" + text;
    // A 35 character text after a 40 character one gets 5 spaces, which cover the old tail.
    if (text.size() < shownLength_) line.append(shownLength_ - text.size(), ' ');
    shownLength_ = text.size();
    shown_ = true;
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
}

void TuneProgressLine::clear() {
    // Nothing on screen means nothing to blank, so a second call, such as the destructor's, writes
    // nothing.
    if (!shown_) return;
    std::string line = "\r";
    line.append(shownLength_, ' ');
    line += "\r";
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
    shown_ = false;
    shownLength_ = 0;
}

}  // namespace vanisk::cli
