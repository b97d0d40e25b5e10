// The pieces of the rectangle-only video path: the planar YUV layouts it
// carries, where the crop around the logo lies, and how the filtered crop
// goes back into a YUV frame.
//
// When the output keeps the source's pixel format, only the logo rectangle
// needs to become BGRA for the filter; the rest of the frame goes from the
// decoder to the encoder as decoded, fewer bytes and no conversion either way,
// so outside the rectangle the output is the decoder's picture, untouched.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "plugin/preview_rectangle.h"

namespace vanisk::cli {

// A rectangle of the frame with even left, top, width and height, so it
// covers whole chroma blocks of a 4:2:0 or 4:2:2 frame.
struct CropRectangle {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
};

// A part of the filtered BGRA crop that goes back into the frame: where it
// lies in the frame, and where its top left corner lies in the crop.
struct CropPaste {
    CropRectangle frame;
    int32_t cropX = 0;
    int32_t cropY = 0;
};

// A planar YUV frame as ffmpeg lays it out (the luma plane, then the two
// chroma planes), with the colours the crop is converted in.
struct YuvFormat {
    std::string pixelFormat;  // ffmpeg's name: "yuv420p", "yuv422p10le", ...
    int chromaShiftX = 1;     // log2 of the chroma subsampling across
    int chromaShiftY = 1;     // and down
    int bits = 8;             // 8: one byte a sample; 10: two, little-endian
    // The RGB to Y'CbCr rows of the matrix, for R', G', B' in 0..1.
    double luma[3] = {0.299, 0.587, 0.114};
    double blueDifference[3] = {-0.169, -0.331, 0.5};
    double redDifference[3] = {0.5, -0.419, -0.081};
    bool fullRange = false;  // "pc": 0..2^bits-1; otherwise the limited range
};

// The format for a source of this pixel format, matrix and range (as
// ffprobe names them); none when the crop conversion cannot express it (a
// packed or semi-planar layout, another depth, a constant-luminance matrix).
std::optional<YuvFormat> yuvFormatFor(const std::string& pixelFormat, const std::string& matrix,
                                      const std::string& range);

// Bytes of a frame of this format and size (whose sides the subsampling divides).
std::size_t yuvFrameBytes(const YuvFormat& format, int32_t width, int32_t height);

// Bytes of a yuv420p frame of even size.
std::size_t yuv420FrameBytes(int32_t width, int32_t height);

// The smallest even crop holding the fitted logo rectangle, inside a frame of
// even size. False when the rectangle does not lie wholly inside the frame
// (the full-frame path then runs and the start says what is wrong).
bool evenCropAround(const LogoRectangle& logo, int32_t frameWidth, int32_t frameHeight, CropRectangle& crop);

// Groups the rectangles that overlap: each group is the smallest rectangle
// holding its members, no two groups overlap, and `groupOf[i]` names the
// group of rectangle i. Even rectangles give even groups.
std::vector<CropRectangle> groupOverlapping(const std::vector<CropRectangle>& rectangles,
                                            std::vector<std::size_t>& groupOf);

// Writes the BGRA crop (top row first, crop.width pixels a row) into the YUV
// frame at the crop's place, converted with the format's matrix and range as
// ffmpeg converts BGRA, chroma from the average of each subsampled block.
// Pixels outside the crop stay as they are.
void pasteBgraIntoYuv(const uint32_t* bgra, const CropRectangle& crop, const YuvFormat& format, uint8_t* frame,
                      int32_t frameWidth, int32_t frameHeight);

// Where the crop's rows lie in a frame of this format: for each plane (Y,
// U, V) the byte offset of the crop's first row and the bytes of its rows,
// whole rows of the frame's width. Everything outside these bands passes
// the paste untouched.
struct PlaneBand {
    std::size_t offset = 0;
    std::size_t bytes = 0;
};
void cropBands(const CropRectangle& crop, const YuvFormat& format, int32_t frameWidth, int32_t frameHeight,
               PlaneBand bands[3]);

// The same paste into the three bands alone (as cropBands lays them out).
void pasteBgraIntoBands(const uint32_t* bgra, const CropRectangle& crop, const YuvFormat& format, uint8_t* const bands[3],
                        int32_t frameWidth);

}  // namespace vanisk::cli
