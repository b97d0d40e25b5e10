/*
 * Builds the logo model the tuning works with, from either of two sources: a bitmap set named in
 * the settings and loaded through a plugin instance, or a set the extraction has just made. Both
 * paths fill the same picture structure, hand it to tune::logoFromBitmaps with the rectangle's
 * position, and turn a returned error text into a CliError.
 */
#include "app/set_logo_model.h"

#include "app/cli_error.h"
#include "app/extract_output.h"
#include "plugin/linked_core.h"
#include "plugin/preview_rectangle.h"

namespace vanisk::cli {

tune::LogoModel logoModelOfSettings(PluginModule& plugin, const SettingsOptions& settings, int32_t frameWidth,
                                    int32_t frameHeight) {
    HostInstance instance(plugin);
    applySettings(instance, settings);
    const BitmapSetPictures pictures = readBitmapSetPictures(instance);
    const LogoRectangle rectangle = findLogoRectangle(plugin, settings, frameWidth, frameHeight);
    // A negative coordinate means the rectangle is larger than the frame, so no position can hold
    // it.
    if (rectangle.x < 0 || rectangle.y < 0) {
        throw CliError("the logo's " + std::to_string(rectangle.width) + "x" + std::to_string(rectangle.height) +
                       " rectangle does not fit in the " + std::to_string(frameWidth) + "x" +
                       std::to_string(frameHeight) + " frame");
    }
    tune::BitmapSetPictures set;
    set.width = pictures.facts.maskWidth;
    set.height = pictures.facts.maskHeight;
    set.whiteLevel = pictures.whiteLevel;
    set.black = pictures.black;
    set.white = pictures.white;
    set.mask = pictures.mask;
    tune::LogoModel logo;
    // Only the position is passed, with zero for the rectangle's size; the size travels in the
    // set's width and height. An empty error text means success.
    if (const std::string error = tune::logoFromBitmaps(set, tune::PixelRect{rectangle.x, rectangle.y, 0, 0}, logo);
        !error.empty()) {
        throw CliError("the bitmap set: " + error);
    }
    return logo;
}

tune::LogoModel logoModelOfExtractedSet(const extract::LogoSet& set) {
    tune::BitmapSetPictures pictures;
    pictures.width = set.rectangle.width;
    pictures.height = set.rectangle.height;
    // Only a full set fills the black and white pictures. In any other mode they stay empty and
    // the mask alone describes the logo.
    if (set.mode == extract::SetMode::Full) {
        pictures.black = rgbPixels(set.overBlack);
        pictures.white = rgbPixels(set.overWhite);
    }
    pictures.mask = rgbPixels(set.mask);
    tune::LogoModel logo;
    if (const std::string error =
            tune::logoFromBitmaps(pictures, tune::PixelRect{set.rectangle.x, set.rectangle.y, 0, 0}, logo);
        !error.empty()) {
        throw CliError("the extracted set: " + error);
    }
    return logo;
}

}  // namespace vanisk::cli
