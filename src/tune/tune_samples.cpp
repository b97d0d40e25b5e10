/*
 * Cuts the small crops the tuning needs out of whole frames. The paste places and the ringed logo
 * area are fixed once at the start; an added run is then checked against all of them and cropped
 * into one entry per place and one for the logo. placeRuns[p] and logoRuns therefore grow
 * together, and the same run index means the same frames in both.
 */
#include "tune/tune_samples.h"

#include <algorithm>
#include <cstring>

#include "tune/paste_places.h"

namespace vanisk::tune {

TuneSamples startSamples(const LogoModel& logo, int frameWidth, int frameHeight, int placeCount) {
    TuneSamples samples;
    samples.logo = logo;
    samples.frameWidth = frameWidth;
    samples.frameHeight = frameHeight;
    samples.places = choosePastePlaces(logo.rect, frameWidth, frameHeight, placeCount);
    samples.placeRuns.resize(samples.places.size());
    // The ring is cut off at the frame's edges: an 8 pixel wide logo at x 1 gives left 0, right 12
    // and a width of 12 instead of 14.
    const int left = std::max(0, logo.rect.x - kRingWidth);
    const int top = std::max(0, logo.rect.y - kRingWidth);
    const int right = std::min(frameWidth, logo.rect.x + logo.rect.width + kRingWidth);
    const int bottom = std::min(frameHeight, logo.rect.y + logo.rect.height + kRingWidth);
    samples.logoArea = PixelRect{left, top, right - left, bottom - top};
    return samples;
}

// Copies without checking bounds, so the caller must make sure that the views cover `area`, as
// addSampleRun does. An empty run gives no frames and firstFrame 0.
CropRun cropRun(const std::vector<FrameView>& run, const PixelRect& area) {
    CropRun crop;
    crop.width = area.width;
    crop.height = area.height;
    crop.frameCount = static_cast<int>(run.size());
    crop.firstFrame = run.empty() ? 0 : run.front().number;
    crop.pixels.resize(crop.framePixels() * run.size());
    for (int f = 0; f < crop.frameCount; ++f) {
        uint32_t* out = crop.frame(f);
        for (int row = 0; row < area.height; ++row) {
            // Crop rows are packed without gaps, 4 bytes a pixel, so row r starts at r × width.
            std::memcpy(out + static_cast<std::size_t>(row) * static_cast<std::size_t>(area.width),
                        framePixel(run[static_cast<std::size_t>(f)], area.x, area.y + row),
                        static_cast<std::size_t>(area.width) * 4);
        }
    }
    return crop;
}

std::string addSampleRun(TuneSamples& samples, const std::vector<FrameView>& run) {
    if (run.size() < 2) return "a sampled run has fewer than two frames";
    for (const FrameView& view : run) {
        if (view.pixels == nullptr || view.width <= 0 || view.height <= 0) return "a sampled frame is empty";
        if (!viewCovers(view, samples.logoArea)) return "a sampled frame does not cover the logo's area";
        for (const PixelRect& place : samples.places) {
            if (!viewCovers(view, place)) return "a sampled frame does not cover a paste place";
        }
    }
    for (std::size_t p = 0; p < samples.places.size(); ++p) samples.placeRuns[p].push_back(cropRun(run, samples.places[p]));
    samples.logoRuns.push_back(cropRun(run, samples.logoArea));
    return "";
}

}  // namespace vanisk::tune
