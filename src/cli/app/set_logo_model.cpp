#include "app/set_logo_model.h"

#include <cstring>
#include <memory>

#include "app/cli_error.h"
#include "app/explain.h"
#include "bitmaps/bitmap_set.h"
#include "filter/filter_instance.h"

namespace vanisk::cli {

namespace {

// A loaded bitmap as a top-down 0xRRGGBB picture: stored rows run from the
// bottom, pixels are blue, green, red.
std::vector<uint32_t> pictureOf(const MaskBitmap& bitmap, int32_t width, int32_t height, int32_t stride) {
    std::vector<uint32_t> picture(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int32_t row = 0; row < height; ++row) {
        const uint8_t* stored = bitmap.pixels + static_cast<std::ptrdiff_t>(height - 1 - row) * stride;
        for (int32_t column = 0; column < width; ++column) {
            const uint8_t* pixel = stored + 3 * column;
            picture[static_cast<std::size_t>(row) * static_cast<std::size_t>(width) + column] =
                uint32_t{pixel[2]} << 16 | uint32_t{pixel[1]} << 8 | pixel[0];
        }
    }
    return picture;
}

}  // namespace

tune::LogoModel logoModelOfSettings(PluginModule& plugin, const SettingsOptions& settings, int32_t frameWidth,
                                    int32_t frameHeight) {
    HostInstance instance(plugin.definition());
    applySettings(instance, settings);
    // An unstarted record owns no block, so a byte copy is safe to load into.
    auto scratch = std::make_unique<FilterInstance>();
    std::memcpy(scratch.get(), instance.record(), sizeof(FilterInstance));
    BitmapLoadReport report{};
    if (loadBitmapSet(*scratch, &report) != 0) {
        releaseBitmapSet(*scratch);
        throw CliError(explainBitmapFailure(report));
    }
    tune::BitmapSetPictures set;
    set.width = scratch->maskWidth;
    set.height = scratch->maskHeight;
    set.whiteLevel = scratch->whiteLevel;
    const int32_t stride = scratch->maskStride;
    if (scratch->correctionMode != 0) set.black = pictureOf(scratch->blackBitmap, set.width, set.height, stride);
    if (scratch->correctionMode == 2) set.white = pictureOf(scratch->whiteBitmap, set.width, set.height, stride);
    // Kind 2 takes the mask from the black bitmap, which the model does too.
    if (scratch->interpMaskKind != 2) set.mask = pictureOf(scratch->interpBitmap, set.width, set.height, stride);
    int32_t x = scratch->logoX;
    int32_t y = scratch->logoY;
    releaseBitmapSet(*scratch);

    // The start lowers a position that would reach past the frame.
    if (x > frameWidth - set.width) x = frameWidth - set.width;
    if (y > frameHeight - set.height) y = frameHeight - set.height;
    if (x < 0 || y < 0) {
        throw CliError("the logo's " + std::to_string(set.width) + "x" + std::to_string(set.height) +
                       " rectangle does not fit in the " + std::to_string(frameWidth) + "x" +
                       std::to_string(frameHeight) + " frame");
    }
    tune::LogoModel logo;
    if (const std::string error = tune::logoFromBitmaps(set, tune::PixelRect{x, y, 0, 0}, logo); !error.empty()) {
        throw CliError(std::string(scratch->bitmapPath) + ": " + error);
    }
    return logo;
}

}  // namespace vanisk::cli
