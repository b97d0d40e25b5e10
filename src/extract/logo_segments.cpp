#include "extract/logo_segments.h"

#include <algorithm>

namespace vanisk::extract {

namespace {

void joinShortBreaks(std::vector<LogoSegment>& segments, int64_t shortestBreak) {
    std::vector<LogoSegment> joined;
    for (const LogoSegment& segment : segments) {
        if (!joined.empty() && segment.firstShowing - joined.back().lastShowing - 1 < shortestBreak) {
            joined.back().lastShowing = segment.lastShowing;
            joined.back().firstAbsentAfter = segment.firstAbsentAfter;
            continue;
        }
        joined.push_back(segment);
    }
    segments = std::move(joined);
}

}  // namespace

std::vector<LogoSegment> findLogoSegments(std::vector<PresenceSample> samples, const SegmentSettings& settings) {
    std::stable_sort(samples.begin(), samples.end(),
                     [](const PresenceSample& a, const PresenceSample& b) { return a.frame < b.frame; });
    std::vector<LogoSegment> segments;
    const size_t count = samples.size();
    size_t i = 0;
    // A run of absent samples shorter than splitRun at either end of the
    // clip is a moment of bad visibility like any other: the segment then
    // reaches the clip's edge.
    bool atClipStart = true;
    int64_t lastAbsent = -1;
    while (i < count) {
        size_t absentRun = 0;
        while (i < count && !samples[i].shows) {
            lastAbsent = samples[i].frame;
            ++absentRun;
            ++i;
        }
        if (i == count) break;
        if (absentRun >= static_cast<size_t>(settings.splitRun)) atClipStart = false;
        LogoSegment segment;
        segment.firstShowing = samples[i].frame;
        segment.lastAbsentBefore = atClipStart ? -1 : lastAbsent;
        int showing = 0;
        size_t gap = 0;  // absent samples since the last one showing the logo
        size_t lastShown = i;
        for (; i < count; ++i) {
            if (samples[i].shows) {
                ++showing;
                gap = 0;
                lastShown = i;
                continue;
            }
            if (++gap >= static_cast<size_t>(settings.splitRun)) break;
        }
        segment.lastShowing = samples[lastShown].frame;
        const bool toClipEnd = i == count;
        segment.firstAbsentAfter = toClipEnd ? -1 : samples[lastShown + 1].frame;
        if (!toClipEnd) {
            // Resume at the first absent sample, so that the run counts
            // again for what follows.
            i = lastShown + 1;
            atClipStart = false;
        }
        if (showing >= settings.shortestRun) segments.push_back(segment);
        if (toClipEnd) break;
    }
    joinShortBreaks(segments, settings.shortestBreak);
    return segments;
}

namespace {

// Halves the open frames between a frame seen without the logo and one seen
// with it until they are close enough. Returns the probes asked.
int narrowEdge(int64_t& absent, int64_t& showing, const PresenceProbe& probe, int64_t closeEnough, int maxProbes) {
    int asked = 0;
    while ((absent > showing ? absent - showing : showing - absent) > closeEnough && asked < maxProbes) {
        const int64_t middle = absent + (showing - absent) / 2;
        const int shows = probe(middle);
        ++asked;
        if (shows < 0) break;
        (shows ? showing : absent) = middle;
    }
    return asked;
}

}  // namespace

int refineSegmentEdges(std::vector<LogoSegment>& segments, const PresenceProbe& probe, int64_t closeEnough,
                       int maxProbes, int64_t shortestBreak) {
    int asked = 0;
    for (LogoSegment& segment : segments) {
        if (segment.lastAbsentBefore >= 0)
            asked += narrowEdge(segment.lastAbsentBefore, segment.firstShowing, probe, closeEnough, maxProbes);
        if (segment.firstAbsentAfter >= 0)
            asked += narrowEdge(segment.firstAbsentAfter, segment.lastShowing, probe, closeEnough, maxProbes);
    }
    joinShortBreaks(segments, shortestBreak);
    return asked;
}

std::vector<SegmentWindow> segmentWindows(const std::vector<LogoSegment>& segments, const SegmentSettings& settings) {
    std::vector<SegmentWindow> windows;
    for (const LogoSegment& segment : segments) {
        SegmentWindow window;
        if (segment.lastAbsentBefore >= 0) {
            window.start = std::max<int64_t>(0, segment.lastAbsentBefore + 1 - settings.margin);
            window.fadeIn = segment.firstShowing + settings.fade - window.start;
        }
        if (segment.firstAbsentAfter >= 0) {
            // End 0 would mean no end at all.
            window.end = std::max<int64_t>(1, segment.firstAbsentAfter - 1 + settings.margin);
            window.fadeOut = std::max<int64_t>(0, window.end - (segment.lastShowing - settings.fade));
        }
        if (!windows.empty()) {
            SegmentWindow& previous = windows.back();
            if (window.start <= previous.end + 1) {
                previous.end = window.end;
                previous.fadeOut = window.fadeOut;
                continue;
            }
        }
        windows.push_back(window);
    }
    return windows;
}

}  // namespace vanisk::extract
