/*
 * Turns a path with wildcards into an ordered list of picture files, and loads one picture as
 * top-down BGRA. expandImagePattern lists the folder, filters the names with matches and sorts
 * them with numberedBefore, so that frame numbers follow their value and not their spelling.
 * readSequenceImage picks the PNG or the BMP reader by the file's extension. Patterns and BMP
 * files that cannot be used end in a CliError that names them.
 */
#include "images/image_sequence.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "app/cli_error.h"
#include "images/image_file_bytes.h"
#include "images/png_reader.h"
#include "system/folders.h"

namespace vanisk::cli {

namespace {

// Must cover the whole name, and case counts. A '*' first takes nothing and gives up one more
// character at each mismatch: "*.png" against "a.p.png" matches ".p", fails at the second dot, and
// retries until the last ".png" fits.
bool matches(const char* pattern, const char* name) {
    // Backtracking over the last '*' is enough for one-star-at-a-time patterns.
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*name) {
        if (*pattern == '*') {
            star = pattern++;
            resume = name;
        } else if (*pattern == '?' || *pattern == *name) {
            ++pattern;
            ++name;
        } else if (star) {
            // Back to just after the star, which now swallows one character more.
            pattern = star + 1;
            name = ++resume;
        } else {
            return false;
        }
    }
    while (*pattern == '*') ++pattern;
    return *pattern == 0;
}

size_t lastSeparator(const std::string& path) {
#ifdef _WIN32
    return path.find_last_of("/\\");
#else
    return path.rfind('/');
#endif
}

// The top byte is widened before the shift: as a promoted int, a value of 128 or more would not
// fit when moved up by 24 bits.
uint32_t little32(const uint8_t* bytes) {
    return bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
}

uint16_t little16(const uint8_t* bytes) { return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8)); }

}  // namespace

// Compares runs of digits as numbers and all else character by character, so "frame2.png" comes
// before "frame10.png".
bool numberedBefore(const std::string& a, const std::string& b) {
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const bool digitA = a[i] >= '0' && a[i] <= '9';
        const bool digitB = b[j] >= '0' && b[j] <= '9';
        if (digitA && digitB) {
            size_t endA = i, endB = j;
            while (endA < a.size() && a[endA] >= '0' && a[endA] <= '9') ++endA;
            while (endB < b.size() && b[endB] >= '0' && b[endB] <= '9') ++endB;
            // Leading zeros aside, the longer run is the larger number.
            size_t startA = i, startB = j;
            while (startA + 1 < endA && a[startA] == '0') ++startA;
            while (startB + 1 < endB && b[startB] == '0') ++startB;
            const std::string numberA = a.substr(startA, endA - startA);
            const std::string numberB = b.substr(startB, endB - startB);
            // With zeros stripped, fewer digits mean a smaller number, and at equal length text
            // order is numeric order. Nothing is converted, so a run of any length cannot
            // overflow.
            if (numberA.size() != numberB.size()) return numberA.size() < numberB.size();
            if (numberA != numberB) return numberA < numberB;
            // The runs may differ in length through leading zeros, hence a separate position for
            // each name.
            i = endA;
            j = endB;
        } else {
            if (a[i] != b[j]) return a[i] < b[j];
            ++i;
            ++j;
        }
    }
    // One name is used up: the one with less left sorts first, so "frame" precedes "frame1".
    return a.size() - i < b.size() - j;
}

std::vector<std::string> expandImagePattern(const std::string& pattern) {
    const size_t separator = lastSeparator(pattern);
    // The folder keeps its final separator so that it can be put back before each name:
    // "shots/img*.png" splits into "shots/" and "img*.png". Without a separator it stays empty,
    // and the results are bare names even though "." is listed.
    const std::string folder = separator == std::string::npos ? std::string() : pattern.substr(0, separator + 1);
    const std::string filePattern = separator == std::string::npos ? pattern : pattern.substr(separator + 1);
    if (folder.find_first_of("*?") != std::string::npos)
        throw CliError(pattern + ": wildcards are allowed in the file name only");
    std::vector<std::string> names;
    // The folder as it is named in messages: without its final separator.
    const std::string listed = folder.empty() ? std::string(".") : folder.size() == 1 ? folder : folder.substr(0, folder.size() - 1);
    for (const std::string& name : listFolder(listed))
        if (matches(filePattern.c_str(), name.c_str())) names.push_back(name);
    // The returned list therefore has at least one name.
    if (names.empty()) throw CliError(pattern + ": no file matches");
    std::sort(names.begin(), names.end(), numberedBefore);
    for (std::string& name : names) name = folder + name;
    return names;
}

BgraImage readBmpImage(const std::string& path) {
    const std::vector<uint8_t> bytes = readImageFileBytes(path);
    // Everything read from the header below lies within these first 54 bytes.
    if (bytes.size() < 54 || bytes[0] != 'B' || bytes[1] != 'M') throw CliError(path + ": not a BMP file");
    const uint32_t offset = little32(&bytes[10]);
    const int32_t width = static_cast<int32_t>(little32(&bytes[18]));
    // The sign carries the row order: positive is stored bottom row first, negative top row first.
    const int32_t storedHeight = static_cast<int32_t>(little32(&bytes[22]));
    const uint16_t bits = little16(&bytes[28]);
    const uint32_t compression = little32(&bytes[30]);
    if (bits != 24 && bits != 32) throw CliError(path + ": " + std::to_string(bits) + " bits per pixel; 24 or 32 are read");
    // 32-bit files often declare their (standard) channel masks.
    if (compression != 0 && !(bits == 32 && compression == 3)) throw CliError(path + ": compressed BMPs are not read");
    if (width <= 0 || storedHeight == 0 || storedHeight == INT32_MIN || width > 65536 || std::abs(storedHeight) > 65536)
        throw CliError(path + ": has no usable size");
    // INT32_MIN was refused above because it has no positive counterpart for std::abs.
    const int32_t height = std::abs(storedHeight);
    // Stored rows are padded to a multiple of four bytes: 5 pixels at 24 bits take 15 bytes and
    // occupy 16.
    const size_t stride = (static_cast<size_t>(width) * bits / 8 + 3) / 4 * 4;
    // The offset is tested first so that the subtraction cannot wrap; dividing by the stride
    // avoids a product that might overflow.
    if (offset > bytes.size() || (bytes.size() - offset) / stride < static_cast<size_t>(height))
        throw CliError(path + ": is truncated");
    BgraImage image;
    image.width = width;
    image.height = height;
    image.pixels.resize(static_cast<size_t>(width) * height * 4);
    for (int32_t row = 0; row < height; ++row) {
        // In a bottom-up file of height 3, output row 0 comes from stored row 2.
        const int32_t stored = storedHeight > 0 ? height - 1 - row : row;
        const uint8_t* in = bytes.data() + offset + static_cast<size_t>(stored) * stride;
        uint8_t* out = image.pixels.data() + static_cast<size_t>(row) * width * 4;
        for (int32_t column = 0; column < width; ++column, in += bits / 8, out += 4) {
            out[0] = in[0];
            out[1] = in[1];
            out[2] = in[2];
            // Always opaque: the fourth byte of a 32-bit pixel is not used.
            out[3] = 255;
        }
    }
    return image;
}

// The row count goes to the PNG reader only. Any other extension, or none, goes to the BMP reader,
// which refuses files without the BM signature.
BgraImage readSequenceImage(const std::string& path, int32_t rows) {
    const size_t dot = path.rfind('.');
    std::string extension = dot == std::string::npos ? std::string() : path.substr(dot + 1);
    // Lowers ASCII letters only, independent of the locale, so ".PNG" is taken as PNG too.
    for (char& c : extension) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return extension == "png" ? readPngImage(path, rows) : readBmpImage(path);
}

}  // namespace vanisk::cli
