/*
 * Answers questions about bitmap sets, logo placement and failed starts by calling the filter code
 * linked into the host directly, instead of through the plug-in's entry points. Each question is
 * worked out on a scratch FilterInstance, either a byte copy of the configured record or a fresh
 * one holding the path alone, so loading and fitting leave the instance's own record as it was.
 * The loader and the start fill in a report, which the explain functions turn into a message. The
 * byte copies require an instance that has not been started.
 */
#include "plugin/linked_core.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "abi/module.h"
#include "app/cli_error.h"
#include "bitmaps/bitmap_set.h"
#include "bitmaps/name_position.h"
#include "filter/alpha_proposal.h"
#include "filter/filter_instance.h"
#include "filter/module_defaults.h"
#include "filter/init_callback.h"
#include "filter/settings_table.h"
#include "filter/start_end_callbacks.h"
#include "plugin/preview_rectangle.h"

namespace vanisk::cli {

namespace {

// The cast is unchecked: it holds only while the record behind the instance is a FilterInstance of
// the layout compiled in here.
FilterInstance& fieldsOf(HostInstance& instance) { return *static_cast<FilterInstance*>(instance.record()); }

// A byte copy of the record, as the editor clones an instance: an unstarted
// record owns no block, so the copy may load and release a set of its own.
std::unique_ptr<FilterInstance> scratchCopy(HostInstance& instance) {
    auto scratch = std::make_unique<FilterInstance>();
    // Pointers are copied as plain values. After a start, copy and instance would share the same
    // blocks, and releasing them through one would leave the other dangling.
    std::memcpy(static_cast<void*>(scratch.get()), instance.record(), sizeof(FilterInstance));
    return scratch;
}

std::string explainBitmapFailure(const BitmapLoadReport& report) {
    std::string file = report.file;
    if (file.empty()) file = "(no path)";
    // The instance's own default path: the user named no set at all.
    const std::string unnamed = std::string("/") + kDefaultBitmapName;
    // The size test comes first because the subtraction would wrap for a shorter path. The slash
    // in `unnamed` makes the whole file name match, so a name that merely ends like the default
    // one gets the ordinary message, as does a default file that failed for another reason.
    if (file.size() >= unnamed.size() && file.compare(file.size() - unnamed.size(), unnamed.size(), unnamed) == 0 &&
        report.failure == BitmapFailure::BadSelector) {
        return "no bitmap set was given: name the logo over black (NAME0.bmp) or its mask (NAME2.bmp) with --logo FILE";
    }
    std::string detail = report.detail;
    if (report.failure == BitmapFailure::CannotOpen) {
        // The loader says only that it failed; the system says why.
        std::FILE* again = std::fopen(file.c_str(), "rb");
        // errno is read right after the failed open, before another call can overwrite it. If the
        // file opens this time, the loader's detail stands alone.
        if (again == nullptr) {
            detail += std::string(": ") + std::strerror(errno);
        } else {
            std::fclose(again);
        }
    }
    return "bitmap set " + file + ": " + detail;
}

// Red 0x12, green 0x34 and blue 0x56 give 0x00123456, the same layout pictureOf produces, so keys
// and picture pixels compare directly.
uint32_t asPixel(const RgbColour& colour) {
    return static_cast<uint32_t>(colour.red) << 16 | static_cast<uint32_t>(colour.green) << 8 |
           static_cast<uint32_t>(colour.blue);
}

// The one load of a set on a scratch record: the loader's own, released again.
BitmapSetFacts probeScratch(FilterInstance& scratch) {
    BitmapSetFacts facts;
    BitmapLoadReport report{};
    facts.loaded = vanisk::probeBitmapSet(scratch, &report) == 0;
    if (!facts.loaded) facts.failure = explainBitmapFailure(report);
    // These fields are copied even after a failed load, so callers must check `loaded` before
    // relying on them.
    facts.correctionMode = scratch.correctionMode;
    facts.interpMaskKind = scratch.interpMaskKind;
    facts.maskWidth = scratch.maskWidth;
    facts.maskHeight = scratch.maskHeight;
    facts.maskStride = scratch.maskStride;
    facts.blackKey = asPixel(scratch.blackKey);
    facts.whiteKey = asPixel(scratch.whiteKey);
    facts.interpKey = asPixel(scratch.interpKey);
    facts.maxBlackDeviation = scratch.maxBlackDeviation;
    int32_t position = 0;
    // nameX and nameY are set only when the file name carries the tag; otherwise they keep their
    // initial state.
    if (readNamePosition(scratch.bitmapPath, "_x_", position)) facts.nameX = position;
    if (readNamePosition(scratch.bitmapPath, "_y_", position)) facts.nameY = position;
    if (facts.loaded) {
        facts.proposedAlpha = vanisk::proposedAlpha(scratch, moduleDefaults.alphaTolerance, moduleDefaults.alphaMinimum);
    }
    return facts;
}

// A loaded bitmap as a top-down picture: stored rows run from the bottom,
// pixels are blue, green, red.
std::vector<uint32_t> pictureOf(const MaskBitmap& bitmap, const FilterInstance& set) {
    const std::size_t width = static_cast<std::size_t>(set.maskWidth);
    std::vector<uint32_t> picture(width * static_cast<std::size_t>(set.maskHeight));
    for (int32_t row = 0; row < set.maskHeight; ++row) {
        // With a maskHeight of 3, row 0 of the picture reads stored row 2. The stride counts bytes
        // and may exceed 3 x width; the padding is left behind, as the picture's rows are packed.
        const uint8_t* stored = bitmap.pixels + static_cast<std::ptrdiff_t>(set.maskHeight - 1 - row) * set.maskStride;
        for (std::size_t column = 0; column < width; ++column) {
            const uint8_t* pixel = stored + 3 * column;
            picture[static_cast<std::size_t>(row) * width + column] =
                uint32_t{pixel[2]} << 16 | uint32_t{pixel[1]} << 8 | pixel[0];
        }
    }
    return picture;
}

}  // namespace

PluginEntryPoints linkedPluginEntryPoints() { return {VirtualdubFilterModuleInit2, VirtualdubFilterModuleDeinit}; }

BitmapSetFacts readBitmapSetFacts(const std::string& path) {
    auto scratch = std::make_unique<FilterInstance>();
    // A path longer than the field is cut to fit and still ends in a null.
    std::snprintf(scratch->bitmapPath, sizeof scratch->bitmapPath, "%s", path.c_str());
    return probeScratch(*scratch);
}

// A fresh record with the path alone: what a set holds does not depend on
// what an earlier set left in the instance's record.
BitmapSetFacts readBitmapSetFacts(HostInstance& instance) { return readBitmapSetFacts(fieldsOf(instance).bitmapPath); }

LogoRectangle findLogoRectangle(PluginModule& plugin, const SettingsOptions& settings, int32_t frameWidth,
                                int32_t frameHeight) {
    HostInstance instance(plugin);
    applySettings(instance, settings);
    const std::unique_ptr<FilterInstance> scratch = scratchCopy(instance);
    // The probe must precede the fitting: it fills in the mask size, which is also the size
    // returned.
    const BitmapSetFacts facts = probeScratch(*scratch);
    if (!facts.loaded) throw CliError(facts.failure);
    // Where the start will put it: the same fitting, on the copy.
    fitLogoRectangle(*scratch, frameWidth, frameHeight);
    return {scratch->logoX, scratch->logoY, scratch->maskWidth, scratch->maskHeight};
}

BitmapSetPictures readBitmapSetPictures(HostInstance& instance) {
    const std::unique_ptr<FilterInstance> scratch = scratchCopy(instance);
    BitmapSetPictures pictures;
    pictures.facts = probeScratch(*scratch);
    if (!pictures.facts.loaded) throw CliError(pictures.facts.failure);
    BitmapLoadReport report{};
    // The probe has already released its set, so the pixels need a second load. A failed load is
    // released too before the throw.
    if (loadBitmapSet(*scratch, &report) != 0) {
        releaseBitmapSet(*scratch);
        throw CliError(explainBitmapFailure(report));
    }
    pictures.whiteLevel = scratch->whiteLevel;
    // A bitmap the set's modes do not use leaves its vector empty: black needs a nonzero
    // correction mode, white needs mode 2, and the mask is left out for kind 2.
    if (scratch->correctionMode != 0) pictures.black = pictureOf(scratch->blackBitmap, *scratch);
    if (scratch->correctionMode == 2) pictures.white = pictureOf(scratch->whiteBitmap, *scratch);
    if (scratch->interpMaskKind != 2) pictures.mask = pictureOf(scratch->interpBitmap, *scratch);
    releaseBitmapSet(*scratch);
    return pictures;
}

// Uses the built-in tolerance and minimum, where probeScratch takes them from moduleDefaults.
int32_t builtInProposedAlpha(int32_t maxBlackDeviation) {
    return alphaForDeviation(maxBlackDeviation, kBuiltInDefaults.alphaTolerance, kBuiltInDefaults.alphaMinimum);
}

// Repeats the start on a copy and words its report. An empty result means the repeat succeeded, so
// the caller needs a text of its own.
std::string explainStartFailure(HostInstance& instance, int32_t width, int32_t height) {
    const std::unique_ptr<FilterInstance> copy = scratchCopy(instance);
    // Kept from before the start, whose fitting may move the logo, so the message names the
    // position the settings asked for.
    const int32_t requestedX = copy->logoX;
    const int32_t requestedY = copy->logoY;

    FrameRecord frame = editorFrameRecord(width, height);
    FilterActivation activation{};
    activation.filterData = copy.get();
    activation.source = &frame;
    activation.destination = &frame;

    StartReport report{};
    startInstance(*copy, activation, &report);
    // Done whatever the outcome. The messages below still read the mask size from the copy, so the
    // release must leave those fields alone.
    releaseInstanceBlocks(*copy);

    const std::string size = std::to_string(copy->maskWidth) + "x" + std::to_string(copy->maskHeight);
    switch (report.failure) {
        case StartFailure::None: return "";
        case StartFailure::BitmapSet: return explainBitmapFailure(report.bitmaps);
        case StartFailure::OutOfMemory: return "not enough memory for the " + size + " tables";
        case StartFailure::RectangleOutside:
            // Size is tested first, since no position could help a logo larger than the frame:
            // 200x50 in 160x120 ends here.
            if (copy->maskWidth > width || copy->maskHeight > height) {
                return "the " + size + " logo is larger than the " + std::to_string(width) + "x" +
                       std::to_string(height) + " frame";
            }
            return "the logo rectangle at x " + std::to_string(requestedX) + ", y " + std::to_string(requestedY) +
                   " lies partly outside the " + std::to_string(width) + "x" + std::to_string(height) +
                   " frame (the position must not be negative)";
        case StartFailure::MaskNotEnclosed:
            // maskRow counts from the bottom: in a mask 40 rows high, maskRow 0 is reported as row
            // 39 from the top.
            return "the mask does not enclose the masked pixel at column " + std::to_string(report.maskColumn) +
                   ", row " + std::to_string(copy->maskHeight - 1 - report.maskRow) +
                   " from the top of the bitmap: no unmasked pixel " +
                   (report.direction == ScanDirection::Down ? std::string("below it")
                    : report.direction == ScanDirection::Up ? std::string("above it")
                                                           : std::string("to its ") + scanDirectionName(report.direction)) +
                   " inside the bitmap";
    }
    return "the start failed";
}

void writeUnscriptedSetting(HostInstance& instance, const SettingRow& setting, uint32_t bits) {
    setSettingBits(fieldsOf(instance), setting, bits);
}

// Writes the record directly, so it must come before the instance is cloned for the byte copy to
// carry it over.
void setDebugOutput(HostInstance& instance, bool on) { fieldsOf(instance).debugOutput = on ? 1 : 0; }

}  // namespace vanisk::cli
