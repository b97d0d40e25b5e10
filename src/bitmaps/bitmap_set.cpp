/*
 * Turns the path held in a filter instance into pixel blocks and the key colours, size and modes
 * derived from them. The selector character decides the route: '0' reads the black bitmap and then
 * looks for its siblings, while '2' or '3' reads a mask alone. The instance carries all results,
 * and its interpBitmap may point at the same block as blackBitmap, so the release helpers compare
 * the two before freeing. Probing runs the same load and then gives the blocks back, keeping only
 * the derived fields.
 */
#include "bitmaps/bitmap_set.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "bitmaps/bmp_file.h"
#include "tables/startup_tables.h"

namespace vanisk {

namespace {

// A block shared with blackBitmap is not freed here, only forgotten, because blackBitmap still
// owns it.
void releaseInterpBitmap(FilterInstance& instance) {
    if (instance.interpBitmap.fileBlock != instance.blackBitmap.fileBlock) std::free(instance.interpBitmap.fileBlock);
    instance.interpBitmap = MaskBitmap{};
}

void releaseBlackBitmap(FilterInstance& instance) {
    // A sharing reference goes with the block it shares.
    if (instance.interpBitmap.fileBlock == instance.blackBitmap.fileBlock) instance.interpBitmap = MaskBitmap{};
    std::free(instance.blackBitmap.fileBlock);
    instance.blackBitmap = MaskBitmap{};
}

void releaseWhiteBitmap(FilterInstance& instance) {
    std::free(instance.whiteBitmap.fileBlock);
    instance.whiteBitmap = MaskBitmap{};
}

// BMP stores each pixel as blue, green, red, hence the reversed indices. The rows are bottom-up,
// so this is the bottom left pixel of the picture.
RgbColour firstPixelColour(const uint8_t* pixels) { return RgbColour{pixels[2], pixels[1], pixels[0]}; }

void setGeometry(FilterInstance& instance, const BitmapGeometry& geometry) {
    instance.maskWidth = geometry.width;
    instance.maskHeight = geometry.height;
    instance.maskStride = geometry.stride;
}

// Finds the furthest that one channel of a pixel rises above the same channel of the key. Darker
// channels are ignored because the search starts at 0: with key 16, 16, 16 a pixel 20, 10, 31
// gives 15. The geometry and blackKey must be set before the call.
int measureBlackDeviation(const FilterInstance& instance) {
    int deviation = 0;
    const RgbColour key = instance.blackKey;
    for (int row = 0; row < instance.maskHeight; ++row) {
        const uint8_t* pixel = instance.blackBitmap.pixels + row * instance.maskStride;
        for (int column = 0; column < instance.maskWidth; ++column, pixel += 3) {
            if (pixel[2] - key.red > deviation) deviation = pixel[2] - key.red;
            if (pixel[1] - key.green > deviation) deviation = pixel[1] - key.green;
            if (pixel[0] - key.blue > deviation) deviation = pixel[0] - key.blue;
        }
    }
    return deviation;
}

// Reads the mask named by `path` into interpBitmap with the given kind.
int readInterpBitmap(FilterInstance& instance, const char* path, const BitmapGeometry* expected,
                     BitmapLoadReport* report) {
    releaseInterpBitmap(instance);
    BitmapGeometry geometry{};
    if (readBitmapFile(path, instance.interpBitmap, expected, geometry, report) != 0) return 1;
    // Only a mask loaded alone sets the size; beside a black bitmap it has to match the size
    // already set.
    if (expected == nullptr) setGeometry(instance, geometry);
    instance.interpKey = firstPixelColour(instance.interpBitmap.pixels);
    return 0;
}

// `selector` points into `siblingPath`, so each write through it renames the sibling to look for.
// A sibling that exists but cannot be read fails the whole load, with the blocks read so far still
// held by the instance.
int loadBlackSequence(FilterInstance& instance, char* siblingPath, char* selector, BitmapLoadReport* report) {
    releaseBlackBitmap(instance);
    BitmapGeometry geometry{};
    if (readBitmapFile(instance.bitmapPath, instance.blackBitmap, nullptr, geometry, report) != 0) return 1;
    setGeometry(instance, geometry);
    instance.blackKey = firstPixelColour(instance.blackBitmap.pixels);
    instance.maxBlackDeviation = measureBlackDeviation(instance);

    *selector = '1';
    if (bitmapFileExists(siblingPath)) {
        instance.correctionMode = kCorrectionBlackAndWhite;
        releaseWhiteBitmap(instance);
        BitmapGeometry whiteGeometry{};
        if (readBitmapFile(siblingPath, instance.whiteBitmap, &geometry, whiteGeometry, report) != 0) return 1;
        instance.whiteKey = firstPixelColour(instance.whiteBitmap.pixels);
    }
    // '2' is tried first, so a '3' file beside it is never read.
    for (const char maskSelector : {'2', '3'}) {
        *selector = maskSelector;
        if (bitmapFileExists(siblingPath)) {
            instance.interpMaskKind = maskSelector == '2' ? kMaskBitmap : kMaskExperimental;
            return readInterpBitmap(instance, siblingPath, &geometry, report);
        }
    }
    instance.interpMaskKind = kMaskBlackBitmap;
    // A separate mask from an earlier load must be freed before the reference is overwritten, or
    // its block would leak.
    releaseInterpBitmap(instance);
    instance.interpBitmap = instance.blackBitmap;
    instance.interpKey = instance.blackKey;
    return 0;
}

}  // namespace

int loadBitmapSet(FilterInstance& instance, BitmapLoadReport* report) {
    if (report != nullptr) *report = BitmapLoadReport{};
    instance.correctionMode = kCorrectionNone;
    instance.interpMaskKind = kMaskNone;

    const char* path = instance.bitmapPath;
    // The bounded count stops at the end of the array even when no terminator is found.
    const std::size_t length = strnlen(path, sizeof instance.bitmapPath);
    if (length < 5) return reportBitmapFailure(report, BitmapFailure::BadSelector, path, "is shorter than five characters");
    // A length of 255 still fits with its terminator; 256 would make the copy below overrun.
    if (length >= kSiblingPathSize) {
        return reportBitmapFailure(report, BitmapFailure::PathTooLong, path, "is longer than 255 characters");
    }
    char siblingPath[kSiblingPathSize];
    std::memcpy(siblingPath, path, length + 1);
    // For "logo0.bmp" the length is 9, so this points at index 4, the '0'.
    char* selector = siblingPath + length - 5;
    if (*selector != '0' && *selector != '2' && *selector != '3') {
        char detail[kReportDetailSize];
        // A control character or a byte of a multi-byte character would garble the message.
        const unsigned char byte = static_cast<unsigned char>(*selector);
        char shown[16];
        if (byte >= 0x20 && byte < 0x7f) {
            std::snprintf(shown, sizeof shown, "'%c'", *selector);
        } else {
            std::snprintf(shown, sizeof shown, "byte 0x%02x", byte);
        }
        // The 0, 2 or 3 is read five characters from the end: with an
        // extension of another length the character read is not the one
        // before the extension, and saying so would point at the wrong one.
        const char* fullStop = std::strrchr(siblingPath, '.');
        // "logo0.jpeg" gets here with '.' as its selector; its full stop is at index 5 rather than
        // 6, so the message quotes ".jpeg".
        if (fullStop != nullptr && fullStop != siblingPath + length - 4 && std::strlen(fullStop) <= 12) {
            std::snprintf(detail, sizeof detail,
                          "ends in '%s', not in a four-character extension such as .bmp; a set is named by a file "
                          "ending in 0, 2 or 3 just before such an extension",
                          fullStop);
        } else {
            std::snprintf(detail, sizeof detail,
                          "has %s before its extension; a set is named by a file ending in 0, 2 or 3", shown);
        }
        return reportBitmapFailure(report, BitmapFailure::BadSelector, path, detail);
    }
    if (std::strrchr(siblingPath, '.') == nullptr) {
        return reportBitmapFailure(report, BitmapFailure::NoFullStop, path, "has no full stop before an extension");
    }
    if (*selector == '0') {
        // This mode stands unless a white sibling turns up and replaces it.
        instance.correctionMode = kCorrectionBlackAndWhiteLevel;
        return loadBlackSequence(instance, siblingPath, selector, report);
    }
    instance.interpMaskKind = *selector == '2' ? kMaskBitmap : kMaskExperimental;
    return readInterpBitmap(instance, path, nullptr, report);
}

int probeBitmapSet(FilterInstance& instance, BitmapLoadReport* report) {
    const int result = loadBitmapSet(instance, report);
    // Needed after a failed load too, since that can stop with some blocks already read.
    releaseBitmapSet(instance);
    // The load may have changed the set's size while tables of the old size
    // are held (the dialog reloads while the preview runs): drop them, so
    // frames pass unchanged until the next start builds them anew.
    releaseStartupTables(instance);
    return result;
}

// A second call does nothing, as the emptied references hold null and free accepts that.
void releaseBitmapSet(FilterInstance& instance) {
    releaseInterpBitmap(instance);
    releaseBlackBitmap(instance);
    releaseWhiteBitmap(instance);
}

}  // namespace vanisk
