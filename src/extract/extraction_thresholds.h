// The fixed thresholds of the extraction, in one place, each with why it has
// its value. What a caller may choose per clip (margins, ring width, frames
// needed, mask growth) lives in the options instead (FitSettings,
// SetSettings, SearchSettings, SegmentSettings in ExtractionOptions); these
// are the judgements built into the method, read from kExtractionThresholds.
//
// Levels are 8-bit sample values (0..255), opacities 0..1, slopes the factor
// 1 - opacity by which the picture behind a pixel shows through.
#pragma once

#include <cstddef>

namespace vanisk::extract {

// The line fit, pixel by pixel, on the frames flat around it (local_line_fit.h).
struct LineFitThresholds {
    // A ring patch is flat when no rougher than flatFactor times the clip's
    // flattest patches (the flatShare quantile: noise and codec), and never
    // stricter than flatFloor levels, which leaves room for a gentle slope.
    // Generous on purpose: more frames of more shots weigh more than
    // stricter ones, and the robust fit drops the frames whose guess went wrong.
    double flatShare = 0.1;
    double flatFactor = 4.0;
    double flatFloor = 20.0;
    // In the first plain fit, a slope below this is a nearly opaque pixel:
    // the picture hardly shows, so its error says nothing about the frame.
    double opaqueSlope = 0.2;
    // A frame whose mean error over the area exceeds the larger of these
    // (times, plus the clip's typical frame error) shows something inside
    // that the ring does not touch, and is dropped as a whole.
    double frameErrorFactor = 2.5;
    double frameErrorMargin = 4.0;
    // The robust fit keeps the values within trimSigmas standard deviations
    // (the median absolute deviation times madToSigma, its factor for normal
    // noise), at least trimFloor levels: a level of rounding and a little
    // codec noise are never outliers. The trimmed fit replaces the plain one
    // only if it keeps at least trimKeepShare of the frames.
    double trimSigmas = 3.0;
    double madToSigma = 1.4826;
    double trimFloor = 3.0;
    double trimKeepShare = 0.5;
    // The picture behind must spread at least this much (levels, standard
    // deviation of luma) over the frames, or the slope says little.
    double leastSpread = 8.0;
    // x264 copies a still block's values from frame to frame; a value this
    // far from the last one starts a new run, and runs, not frames, count as
    // independent draws in the slope's error.
    double newValueStep = 1.0;
    // A pixel of slope clipSlope or more (the logo's fringe and the picture
    // around it) whose colour by the line lies more than clipMargin levels
    // outside what its opacity allows (0 .. opacity * 255) carries a
    // saturated neighbour's chroma: its samples with a channel at 0 or 255
    // were cut there by the decoder, and are left out of its fit. Not on the
    // logo's body, where a dark or bright picture gives such values without
    // any cut, and dropping them would choose the samples by their noise.
    double clipSlope = 0.7;
    double clipMargin = 16.0;
    // A slope within this many standard errors of 0 is taken as 0 (opaque),
    // within as many of 1 as 1 (no logo): no correction amplifying the noise
    // of a near-zero slope, no specks of faint opacity for the mask.
    double sureErrors = 3.0;
    // The area's smoother pixels: the usualShare quantile of the scatter
    // about the lines; the background: pixels of slope backgroundSlope or
    // more, their median scatter telling how well the ring guesses there.
    double usualShare = 0.2;
    double backgroundSlope = 0.9;
    // A pixel scattering more than all of these follows no line at all: the
    // logo changes its look there (levels, times the usual, times the background).
    double changingFloor = 20.0;
    double changingUsual = 6.0;
    double changingBackground = 8.0;
    // A pixel scattering more than both of these was guessed poorly (a busy
    // picture, codec damage): the spread fit takes it instead.
    double roughFloor = 6.0;
    double roughUsual = 4.0;
};

// The spread fit, where too few frames are flat around a pixel (logo_fit.cpp).
struct SpreadFitThresholds {
    // The neighbourhoods tried for the picture's spread behind a pixel, by
    // half side, nearest first; the last holds the whole area. A
    // neighbourhood needs enoughBackground background cells to stand for
    // the picture.
    int radii[6] = {4, 8, 16, 32, 64, 4096};
    double enoughBackground = 24;
    // The background is found again this many times as the opacities
    // settle; an area pixel of slope backgroundSlope or more joins it.
    int rounds = 4;
    double backgroundSlope = 0.95;
    // The membrane of the mean picture behind the logo: over-relaxation
    // factor, most sweeps, and the largest change (levels) that counts as settled.
    double relaxation = 1.9;
    int sweeps = 2000;
    double settled = 0.01;
};

// The estimate as a whole (logo_fit.cpp).
struct FitThresholds {
    LineFitThresholds line;
    SpreadFitThresholds spread;
    // Opacity from which a pixel counts as logo when judging whether the
    // logo's values follow fixed opacities.
    double logoOpacity = 0.05;
    // A frame window starts or ends only at a run of this many samples
    // without the logo, not at a few frames where it was hard to see.
    size_t absentRun = 3;
    // On a still picture, a pixel this many levels off the plane of its ring
    // (in any channel, on average) is logo.
    double standsOut = 10.0;
    // The line and the spread fit disagree on a pixel whose opacity by
    // either is at least comparedOpacity when they differ by more than
    // differentOpacity.
    double comparedOpacity = 0.1;
    double differentOpacity = 0.25;
    // The logo changes when at least fewestChanged of its pixels, and more
    // than changedPerTen in ten of them, look otherwise or follow no line.
    size_t fewestChanged = 20;
    size_t changedPerTen = 3;
};

// The bitmap set built from the estimate (logo_set.cpp).
struct SetThresholds {
    // The filter needs unmasked pixels on every side of a masked one inside
    // the rectangle; two rows and columns all round guarantee them.
    int keepBorder = 2;
    // Specks of the mask smaller than this are noise of the fit, not logo.
    int smallestSpeck = 3;
    // A logo pixel counts as opaque from here on (LogoSet::opaqueShare).
    double opaque = 0.85;
    // The correction's gain 1 / (1 - opacity) is taken at most at this
    // transmission: an opaque pixel's scatter says nothing of the correction.
    double leastTransmission = 0.05;
};

// The search for static logos (logo_search.cpp), on its grid of cells of
// 2x2 frame pixels.
struct SearchThresholds {
    // Rows and columns of letterbox and pillarbox bars never get brighter
    // than barLevel; edges within barClearance cells of a bar are its border.
    int barLevel = 24;
    int barClearance = 3;
    // Edge cells this many cells apart are merged into one logo: letters of
    // a word, parts of an emblem.
    int mergeRadius = 3;
    // The scene's first frame is kept at every keyStep-th cell each way, to
    // tell a new scene by.
    int keyStep = 4;
    // Noisy pictures (grain, codec noise over short scenes) leave evidence
    // everywhere: a logo edge's is at least aboveTypical times the typical
    // (median) cell's. Cells with growthShare of that least may widen a box.
    double aboveTypical = 2.5;
    double growthShare = 0.7;
    // A straight run of edge cells goes on over gaps of lineGap cells.
    int lineGap = 3;
    // Weak evidence that continues a logo's strokes comes in runs: a weak
    // cell with fewer than leastNeighbours of its eight is the picture's.
    int leastNeighbours = 2;
    // With few scenes, a logo's edge shows with its sign in at least
    // steadyFrames of the frames (a mean over one scene can be made of
    // anything that changes about a stable average).
    double steadyFrames = 0.6;
    // A logo's edges fill at least leastFill of its box; picture detail is
    // scattered thinly over a large one.
    double leastFill = 0.12;
    // Parts of one logo differ in strength by the pictures behind them, not
    // tenfold: cells weaker than shareOfLogo of a part's mean are the
    // picture's, even where they touch the logo.
    double shareOfLogo = 0.5;
    // A part too large or too sparse for a logo is thresholded again at
    // levels raised by raiseFactor, at most raises times: a logo touching
    // weaker picture evidence comes apart from it.
    double raiseFactor = 1.25;
    int raises = 5;
    // A logo keeps the cells whose edge shows, over the frames showing it,
    // at least steadyShare as often as its median cell's: a pattern of the
    // picture whose average is not flat shows now and then.
    double steadyShare = 0.6;
    // A box grows over weak cells across gaps of growthReach cells.
    int growthReach = 2;
    // A line of text comes apart at the space between its words, and a logo
    // at the gap between its box and its name: parts whose rows overlap by
    // at least lineOverlap of the lower one's height and whose gap is at
    // most wordGap times the taller one's height are one logo when they
    // show in the same frames (both in at least samePresence of the frames
    // showing either). The same with columns for parts one above the other
    // (a name under an emblem), the gap then at most wordGap times the
    // taller one's height too. Logos in other corners share neither; a
    // second logo coming and going on its own does not show with the first.
    double lineOverlap = 0.5;
    double wordGap = 1.0;
    double samePresence = 0.8;
    // A frame's verdict is the majority of the decided frames within
    // blipReach frames read on each side.
    int blipReach = 4;
    // A frame shows the logo when it shows at least aboveChance more of its
    // edges than the same pattern moved beside it finds in the picture.
    double aboveChance = 0.15;
    // A logo has at least leastAcross of its edges across and as many down;
    // a lone straight edge of the picture has them one way only.
    double leastAcross = 0.1;
    // Replaced by another design: frames showing at least replacedShows of
    // one part of its edges and at most replacedLacks of the other, each
    // kind in at least replacedShare of the frames showing the logo.
    double replacedShows = 0.6;
    double replacedLacks = 0.25;
    double replacedShare = 0.2;
    // Weaker evidence apart from a logo (a translucent word, a thin
    // underline beside a bright emblem) is part of it when it lies within
    // partReach times the logo's own width and height of it, holds at least
    // partCells cells, and its median cell shows its edge, over the frames
    // showing the logo, as often as a cell of the logo has to. A piece
    // nearly as steady (partNoteShare of that) is named in a note instead.
    double partReach = 1.0;
    int partCells = 8;
    double partNoteShare = 0.5;
};

struct ExtractionThresholds {
    SearchThresholds search;
    FitThresholds fit;
    SetThresholds set;
    // A set whose most opaque pixel is below this is picture detail that
    // held still, or a logo too faint to be worth a set: refused.
    double faintestLogo = 0.15;
    // Below this width or height the half-resolution grid has no bands to search.
    int smallestFrame = 16;
    // The picture behind a logo is judged from the pixels around it: a fit
    // with fewer ring pixels than this has nothing to compare with.
    size_t fewestRingPixels = 12;
    // Whether a logo shows around a frame between the samples: the majority
    // of this many frames there, as one frame alone may hide it.
    int probeFrames = 3;
};

inline constexpr ExtractionThresholds kExtractionThresholds{};

}  // namespace vanisk::extract
