// What `vanisk extract` writes: the bitmap set named so that --logo finds
// its siblings and its position (STEM_x_X_y_Y_0.bmp, ..1, ..2), and a picture
// for people, STEM-logo.png. All files appear together, or none does.
#pragma once

#include "system/atomic_output.h"

#include <cstdint>
#include <string>
#include <vector>

#include "extract/extraction.h"

namespace vanisk::cli {

struct WrittenSet {
    std::string logoPath;  // the file --logo names: ..._0.bmp, or ..._2.bmp for a mask-only set
    std::vector<std::string> files;
};

// The set's base name in `folder`: folder/STEM_x_X_y_Y_ (the selector and
// ".bmp" follow).
std::string setBaseName(const std::string& folder, const std::string& stem, const extract::PixelRect& rectangle);

// The stem a set is named after: the input's file name without its folder
// and extension (and, for a pattern, without its wildcards); "logo" when
// nothing is left.
std::string stemOfInput(const std::string& input);

// The picture for people: the logo over black, over white, its opacity
// (white opaque) and the mask, side by side and enlarged; 0xRRGGBB pixels,
// rows top down.
std::vector<uint32_t> overviewPicture(const extract::LogoSet& set, int32_t& width, int32_t& height);

// A picture of the set as 0xRRGGBB pixels, rows top down.
std::vector<uint32_t> rgbPixels(const extract::BgrPicture& picture);

// The files writeExtractedSet writes, the one --logo names first.
std::vector<std::string> extractedSetFiles(const extract::LogoSet& set, const std::string& folder,
                                           const std::string& stem, bool setOnly = false);

// Writes the set and, unless `setOnly`, the picture into `folder` (which
// must exist); files of those names that exist already are replaced only as
// `existing` says.
WrittenSet writeExtractedSet(const extract::LogoSet& set, const std::string& folder, const std::string& stem,
                             ExistingOutput existing, bool setOnly = false);

}  // namespace vanisk::cli
