// The borrowers of a run's logos, one per instance that borrows, and the
// blend of what they borrowed into a frame's picture: the part of the motion
// fill every look-ahead shares, whether it holds whole frames or reads the
// bands ahead on their own. Allocates nothing once made.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "app/motion_fill_options.h"
#include "motion_fill/motion_fill.h"
#include "plugin/frame_filter.h"
#include "plugin/plugin_host.h"

namespace vanisk::cli {

// A logo as the motion fill sees it: its rectangle in the filtered picture's
// coordinates, the mask of the pixels the filter rebuilds (1), rows from
// the top, and the frames its instance works on, numbered from the first
// frame of the run.
struct MotionFillLogo {
    extract::PixelRect rect;
    std::vector<uint8_t> mask;
    FrameWindow window;
    // 1 wherever the logo shows, also where the set's mask leaves a faint
    // pixel to the picture (empty: the mask): never a source.
    std::vector<uint8_t> covered;
    // False for an instance the run leaves to the filter alone: it keeps its
    // rectangle out of the others' sources but borrows nothing itself.
    bool borrows = true;
};

// The logo of each instance of the run's chain, its rectangle moved by
// (-offsetX, -offsetY) into the picture the filter runs on, with the window
// the started filter gives that instance. Throws CliError when a set does
// not load or its rectangle does not fit in the frame. Only the instances
// `fill` names borrow (every one when it names none).
std::vector<MotionFillLogo> motionFillLogos(PluginModule& plugin, const FilterRunOptions& filter,
                                            const FrameFilter& started, const MotionFillRun& fill, int32_t frameWidth,
                                            int32_t frameHeight, int32_t offsetX, int32_t offsetY);

class MotionFillBorrowers {
public:
    // Pictures of `pictureWidth` x `pictureHeight` BGRA pixels.
    MotionFillBorrowers(const motion_fill::MotionFillSettings& settings, const std::vector<MotionFillLogo>& logos,
                        int pictureWidth, int pictureHeight);

    int reach() const { return reach_; }
    std::size_t logoCount() const { return logos_.size(); }
    // The bands the borrowers read, each once, in the order of the logos,
    // picture coordinates.
    const std::vector<extract::PixelRect>& bands() const { return bands_; }

    // The next frame's source picture, whole.
    void addPicture(const uint32_t* picture, int64_t number);
    // The next frame's bands alone, stacked top down in the order of
    // bands(), each at the left of rows `stackWidth` pixels wide.
    void addBands(const uint32_t* stacked, int stackWidth, int64_t number);

    // For each logo, 1 where it borrows and its instance changed some of
    // its masked pixels on this frame, so that the borrowed ones may
    // replace them (`source` and `filtered`: whole pictures).
    void markFiltered(uint32_t frameNumber, const uint32_t* source, const uint32_t* filtered, uint8_t* marks) const;
    // Blends frame t's borrowed pixels into `picture` for the logos marked;
    // true when it changed something. Every frame is asked for in order.
    bool blend(int64_t frame, const uint8_t* marks, uint32_t* picture);

private:
    int width_;
    int height_;
    int reach_;
    std::vector<MotionFillLogo> logos_;
    std::vector<std::unique_ptr<motion_fill::MotionFill>> borrowers_;  // one per logo; null where it does not borrow
    std::vector<extract::PixelRect> bands_;
    std::vector<std::size_t> bandOf_;  // per logo that borrows: its band's index
    std::vector<int> bandRow_;         // per band: its first row in the stack
};

}  // namespace vanisk::cli
