// The pieces of the rectangle-only video path: where the crop around the
// logo lies, and how the filtered crop goes back into a yuv420p frame.
//
// When the output is yuv420p anyway, only the logo rectangle needs to become
// BGRA for the filter; the rest of the frame goes from the decoder to the
// encoder in yuv420p, a third of the bytes and no conversion either way.
#pragma once

#include <cstddef>
#include <cstdint>

#include "plugin/preview_rectangle.h"

namespace vanisk::cli {

// A rectangle of the frame with even left, top, width and height, so it
// covers whole 2x2 chroma blocks of a 4:2:0 frame.
struct CropRectangle {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
};

// The smallest even crop holding the fitted logo rectangle, inside a frame of
// even size. False when the rectangle does not lie wholly inside the frame
// (the full-frame path then runs and the start says what is wrong).
bool evenCropAround(const LogoRectangle& logo, int32_t frameWidth, int32_t frameHeight, CropRectangle& crop);

// Bytes of a yuv420p frame of even size: the luma plane, then the two
// quarter-size chroma planes.
std::size_t yuv420FrameBytes(int32_t width, int32_t height);

// Writes the BGRA crop (top row first, crop.width pixels a row) into the
// yuv420p frame at the crop's place, converted as ffmpeg converts BGRA
// without colour metadata (BT.601, limited range), chroma from each 2x2
// block's average. Pixels outside the crop stay as they are.
void pasteBgraIntoYuv420(const uint32_t* bgra, const CropRectangle& crop, uint8_t* yuvFrame, int32_t frameWidth,
                         int32_t frameHeight);

}  // namespace vanisk::cli
