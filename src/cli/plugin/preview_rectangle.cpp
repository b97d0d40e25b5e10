#include "plugin/preview_rectangle.h"

#include <cstring>
#include <memory>

#include "bitmaps/bitmap_set.h"
#include "app/cli_error.h"
#include "app/explain.h"
#include "filter/filter_instance.h"

namespace vanisk::cli {

LogoRectangle findLogoRectangle(PluginModule& plugin, const SettingsOptions& settings, int32_t frameWidth,
                                int32_t frameHeight) {
    HostInstance instance(plugin.definition());
    applySettings(instance, settings);
    // An unstarted record owns no block, so a byte copy is safe to load into.
    auto scratch = std::make_unique<FilterInstance>();
    std::memcpy(scratch.get(), instance.record(), sizeof(FilterInstance));
    BitmapLoadReport report{};
    if (probeBitmapSet(*scratch, &report) != 0) throw CliError(explainBitmapFailure(report));
    LogoRectangle rectangle{scratch->logoX, scratch->logoY, scratch->maskWidth, scratch->maskHeight};
    // The start lowers a position that would reach past the frame.
    if (rectangle.x > frameWidth - rectangle.width) rectangle.x = frameWidth - rectangle.width;
    if (rectangle.y > frameHeight - rectangle.height) rectangle.y = frameHeight - rectangle.height;
    return rectangle;
}

void outlineRectangle(std::vector<uint32_t>& topDown, int32_t frameWidth, int32_t frameHeight,
                      const LogoRectangle& rectangle, uint32_t colour) {
    auto plot = [&](int64_t column, int64_t row) {
        if (column < 0 || row < 0 || column >= frameWidth || row >= frameHeight) return;
        topDown[static_cast<std::size_t>(row * frameWidth + column)] = colour;
    };
    const int64_t left = int64_t{rectangle.x} - 1;
    const int64_t right = int64_t{rectangle.x} + rectangle.width;
    const int64_t top = int64_t{rectangle.y} - 1;
    const int64_t bottom = int64_t{rectangle.y} + rectangle.height;
    for (int64_t column = left; column <= right; ++column) {
        plot(column, top);
        plot(column, bottom);
    }
    for (int64_t row = top; row <= bottom; ++row) {
        plot(left, row);
        plot(right, row);
    }
}

}  // namespace vanisk::cli
