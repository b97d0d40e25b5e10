// The sampled picture the tuning works on, kept small: for every sampled run
// of frames, the clean crops at the paste places and the real logo's
// rectangle with a ring around it. A host adds one run at a time and may
// drop the frames after each.
#pragma once

#include <string>
#include <vector>

#include "tune/crop_run.h"
#include "tune/frame_view.h"
#include "tune/logo_model.h"

namespace vanisk::tune {

// The ring around the real logo whose flatness tells frames where the
// picture behind the logo can be predicted.
constexpr int kRingWidth = 3;

struct TuneSamples {
    LogoModel logo;
    int frameWidth = 0;
    int frameHeight = 0;
    std::vector<PixelRect> places;
    std::vector<std::vector<CropRun>> placeRuns;  // [place][run], the picture without the logo
    PixelRect logoArea;                           // the logo's rectangle grown by the ring, inside the frame
    std::vector<CropRun> logoRuns;                // [run], the real logo's area
};

// Samples for this logo in frames of this size, with up to `placeCount`
// paste places (none when the frame has no room).
TuneSamples startSamples(const LogoModel& logo, int frameWidth, int frameHeight, int placeCount);

// Adds a run of consecutive frames (the first one only leads in: the filter
// starts on it, it is not scored). Returns an empty string, or what is wrong
// with the views (one that does not cover the places and the logo's area, a
// run shorter than two frames); nothing is added then.
std::string addSampleRun(TuneSamples& samples, const std::vector<FrameView>& run);

// The crop of `area` out of each view, as a run.
CropRun cropRun(const std::vector<FrameView>& run, const PixelRect& area);

}  // namespace vanisk::tune
