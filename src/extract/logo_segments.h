// Where in the clip a logo shows: from its presence in the sampled frames,
// the segments that hold it (a clip may leave it out for an ad break, bring
// it in late or drop it early), their edges found more closely by looking at
// frames between the samples, and the filter's frame window for each, with
// a small margin and a fade at every edge inside the clip.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace vanisk::extract {

// One sampled frame: its number in the clip and whether it shows the logo.
struct PresenceSample {
    int64_t frame = 0;
    bool shows = false;
};

struct SegmentSettings {
    // Consecutive samples without the logo that end a segment; fewer are a
    // moment where it was hard to see (white text over a white sky).
    int splitRun = 3;
    // Fewer consecutive samples with the logo make no segment: picture
    // detail that happened to line up with its edges for a moment.
    int shortestRun = 3;
    // Fewer frames between two segments are no break: an ad break lasts
    // seconds at least, while the logo can hide for a second or so (a bright
    // passage behind white text), where correcting it does no harm.
    int64_t shortestBreak = 50;
    // Frames the window opens before the logo's first frame and closes after
    // its last, for an edge known to a frame or two.
    int margin = 2;
    // Frames past the first frame seen with the logo (and before the last)
    // still fully rebuilt: a logo fading in or out is fainter there than
    // its set says, and correcting it at full strength would paint a
    // negative of it.
    int fade = 6;
};

struct LogoSegment {
    int64_t firstShowing = 0;      // the first frame seen with the logo
    int64_t lastShowing = 0;       // the last one
    int64_t lastAbsentBefore = -1;  // the last frame seen without it before the segment; -1: it shows from the clip's start
    int64_t firstAbsentAfter = -1;  // the first frame seen without it after; -1: it shows to the clip's end

    friend bool operator==(const LogoSegment&, const LogoSegment&) = default;
};

// The segments, in order, of samples in any order (sorted by frame here);
// segments closer than `shortestBreak` frames are one.
std::vector<LogoSegment> findLogoSegments(std::vector<PresenceSample> samples, const SegmentSettings& settings = {});

// Whether the logo shows at a frame, from the frames read there: 1 yes, 0
// no, -1 when nothing could be read there.
using PresenceProbe = std::function<int(int64_t frame)>;

// Narrows every edge that samples far apart leave open (the frames between
// the last sample without the logo and the first with it) by halving it,
// asking `probe` at the middle, until at most `closeEnough` frames remain
// open or `maxProbes` per edge are spent; segments that come closer than
// `shortestBreak` frames then are one. Returns the probes asked.
int refineSegmentEdges(std::vector<LogoSegment>& segments, const PresenceProbe& probe, int64_t closeEnough = 1,
                       int maxProbes = 20, int64_t shortestBreak = SegmentSettings{}.shortestBreak);

// The filter's frame window for one segment, as its settings say it:
// frames `start` .. `end` (end 0: to the clip's end), the first `fadeIn`
// after the start and the last `fadeOut` before the end fully rebuilt.
struct SegmentWindow {
    int64_t start = 0;
    int64_t end = 0;
    int64_t fadeIn = 0;
    int64_t fadeOut = 0;

    friend bool operator==(const SegmentWindow&, const SegmentWindow&) = default;
};

// One window per segment; windows that would touch or overlap are one.
std::vector<SegmentWindow> segmentWindows(const std::vector<LogoSegment>& segments,
                                          const SegmentSettings& settings = {});

}  // namespace vanisk::extract
