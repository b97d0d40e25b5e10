// What `vanisk extract` writes: per logo the bitmap set named so that --logo
// finds its siblings and its position (STEM_x_X_y_Y_0.bmp, ..1, ..2) and a
// picture for people, STEM-logo.png (with several logos STEM-1_x_..,
// STEM-1-logo.png, STEM-2_x_.. and so on), and the job script STEM.vcf that
// runs them all. Each set's files appear together, or none does.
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

// The stem of logo `index` (from 0) of `count`: STEM itself for the only
// one, else STEM-1, STEM-2, ...
std::string logoStem(const std::string& stem, size_t index, size_t count);

// folder/name.
std::string pathInFolder(const std::string& folder, const std::string& name);

// True when `name` is one the command may write for `stem`, however many
// logos it finds: STEM.vcf, STEM-logo.png, STEM_x_.. and the same after
// STEM-N.
bool isExtractOutputName(const std::string& name, const std::string& stem);

// Refuses, before any frame is read, an OUTDIR the command could not make or
// write into and, unless `existing` replaces them, files in it of the names
// it may write; throws CliError naming the folder or the file.
void checkExtractOutput(const std::string& folder, const std::string& stem, ExistingOutput existing);

// The path the editor loads from whatever folder it was started in: made
// absolute from the current folder, in the system's own separators.
std::string absolutePath(const std::string& path);

// What an earlier run left that this one replaced with -y and did not write
// again: the files in `folder` of the names the command writes for `stem`
// (isExtractOutputName) other than `written`, such as the set of a second
// logo no longer found. A STEM-N file stays when STEM-N.vcf is there: it is
// then the output of an input named STEM-N. Removes them and returns their
// names; a file that cannot be removed is named in `kept` with the reason.
std::vector<std::string> removeStaleOutputs(const std::string& folder, const std::string& stem,
                                            const std::vector<std::string>& written, std::vector<std::string>& kept);

// Writes `text` to `path` as one atomic file.
void writeTextFile(const std::string& path, const std::string& text, ExistingOutput existing);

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
