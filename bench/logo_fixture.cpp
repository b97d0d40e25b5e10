/*
 * Builds the inputs for the logo benchmarks: settings, a bitmap set on disk and synthetic frames.
 * One ellipse test decides for all three bitmaps which pixels belong to the logo, so black, white
 * and mask agree pixel for pixel. The frames are computed from their arguments alone, so repeated
 * runs time the same content.
 */
#include "logo_fixture.h"

namespace vanisk::bench {

namespace {

// Inside an ellipse whose area is about a third of the rectangle, with an
// unmasked border so that every masked pixel is enclosed.
bool insideLogo(int row, int column, int width, int height) {
    // For 300x100 the half axes are 90 and 35 around (149.5, 49.5): columns 60 to 239 and rows 15
    // to 84, about 9900 of 30000 pixels.
    const double a = width * 0.30;
    const double b = height * 0.35;
    const double x = (column - (width - 1) / 2.0) / a;
    const double y = (row - (height - 1) / 2.0) / b;
    return x * x + y * y <= 1.0;
}

}  // namespace

cli::ConfigArguments benchmarkSettings(const std::string& logoPath, int x, int y) {
    return cli::ConfigArguments{logoPath, {2, 1, x, y, 0, 0, 0, 0, 200, 661800, 332810, 230, 0, 10}};
}

std::string writeEllipseLogoSet(const test::TempFolder& folder, int width, int height) {
    // A logo of level 240 at opacity 1/4: 60 over black, 251 over white.
    test::Picture black(width, height, 0x000000);
    test::Picture white(width, height, 0xffffff);
    test::Picture mask(width, height, 0x000000);
    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column) {
            if (!insideLogo(row, column, width, height)) continue;
            black.at(row, column) = 0x3c3c3c;
            // 0xfb is 251: the logo's 60 plus three quarters of 255, 191.25, rounded.
            white.at(row, column) = 0xfbfbfb;
            mask.at(row, column) = 0xffffff;
        }
    }
    test::writeBmp(folder.file("logo0.bmp"), black);
    test::writeBmp(folder.file("logo1.bmp"), white);
    test::writeBmp(folder.file("logo2.bmp"), mask);
    return folder.file("logo0.bmp");
}

std::vector<uint32_t> detailedFrame(int width, int height, int variant) {
    std::vector<uint32_t> frame(static_cast<std::size_t>(width) * height);
    // The seed depends on the variant alone, and unsigned arithmetic wraps by definition, so a
    // variant gives the same noise on each call.
    uint32_t noise = 12345u + static_cast<uint32_t>(variant) * 7919u;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            noise = noise * 1103515245u + 12345u;
            // Takes high bits, because the low bits of such a generator repeat after short
            // periods. The grain is 0 to 31.
            const uint32_t grain = (noise >> 24) & 31;
            const uint32_t red = static_cast<uint32_t>(x * (3 + variant) + y) & 0xff;
            const uint32_t green = (static_cast<uint32_t>(y * (2 + variant)) + grain) & 0xff;
            const uint32_t blue = static_cast<uint32_t>((x ^ y) * (1 + variant)) & 0xff;
            frame[static_cast<std::size_t>(y) * width + x] = red << 16 | green << 8 | blue;
        }
    }
    return frame;
}

}  // namespace vanisk::bench
