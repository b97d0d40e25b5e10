/*
 * Compares an extracted bitmap set with the exact logo description it should reproduce. The set's
 * place comes from its file name; its bitmaps become top-row-first pictures, whose bottom-left
 * pixel is the key colour that marks "no logo". From the difference between the black and white
 * bitmaps an opacity is estimated per pixel and set against the true one, while the mask is
 * compared on its own. Both comparisons work in frame coordinates, since the set's rectangle need
 * not match the logo's.
 */
#include "set_check.h"

#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "bitmaps/name_position.h"
#include "raw_frames.h"

namespace vanisk::quality {

namespace {

struct Picture {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> pixels;  // 0xRRGGBB, top row first
    // Rows are stored bottom-up, so the first stored pixel is the bottom-left one. The picture
    // must not be empty.
    uint32_t key() const { return pixels[static_cast<std::size_t>(height - 1) * width]; }  // first stored pixel
    uint32_t at(int32_t column, int32_t row) const { return pixels[static_cast<std::size_t>(row) * width + column]; }
};

// The top byte is widened to unsigned before its shift, because a value of 128 or more shifted by
// 24 would reach the sign bit of an int.
uint32_t le32(const std::vector<uint8_t>& bytes, std::size_t at) {
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
}

// The sets checked here are the project's own output: 24-bit, bottom-up, uncompressed.
Picture readBmp(const std::string& path) {
    const std::vector<uint8_t> bytes = readFile(path);
    // The 54 bytes are the file header and the info header, so every header read below stays in
    // range. The bit count is a 16-bit field, hence the remainder that drops the two bytes after
    // it.
    if (bytes.size() < 54 || bytes[0] != 'B' || bytes[1] != 'M' || le32(bytes, 28) % 65536 != 24 || le32(bytes, 30) != 0) {
        throw std::runtime_error(path + ": not a 24-bit uncompressed BMP");
    }
    Picture picture;
    picture.width = static_cast<int32_t>(le32(bytes, 18));
    picture.height = static_cast<int32_t>(le32(bytes, 22));
    const std::size_t offset = le32(bytes, 10);
    // Rows are padded to a multiple of four bytes: a width of 5 takes 15 bytes of pixels and a
    // stride of 16.
    const std::size_t stride = (static_cast<std::size_t>(picture.width) * 3 + 3) / 4 * 4;
    // A negative height, which marks a top-down BMP, is rejected here too.
    if (picture.width <= 0 || picture.height <= 0 || offset + stride * picture.height > bytes.size()) {
        throw std::runtime_error(path + ": size or pixel rows out of range");
    }
    picture.pixels.resize(static_cast<std::size_t>(picture.width) * picture.height);
    for (int32_t row = 0; row < picture.height; ++row) {
        const uint8_t* line = bytes.data() + offset + stride * static_cast<std::size_t>(picture.height - 1 - row);
        for (int32_t column = 0; column < picture.width; ++column) {
            const uint8_t* p = line + column * 3;
            picture.pixels[static_cast<std::size_t>(row) * picture.width + column] =
                static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[0];
        }
    }
    return picture;
}

// A file that cannot be opened for reading counts as absent.
bool exists(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file != nullptr) std::fclose(file);
    return file != nullptr;
}

// Replaces the character before a four-character extension: in "a_0.bmp", index 7 - 5 = 2 is the
// '0'.
std::string sibling(const std::string& path, char selector) {
    std::string name = path;
    if (name.size() < 5) throw std::runtime_error(path + ": not a bitmap set's name");
    name[name.size() - 5] = selector;
    return name;
}

int channel(uint32_t pixel, int shift) { return static_cast<int>((pixel >> shift) & 0xff); }

// Opacity up to this counts as none: the pixels beside the logo.
constexpr double kNoOpacity = 0.02;

// True when the logo's opacity differs by more than kNoOpacity among the
// pixel's neighbours within the rectangle: the logo's edge, where 4:2:0
// mixes the chroma of pixels of different opacity.
bool opacityChangesAround(const BurntLogo& logo, int32_t column, int32_t row) {
    const double a = logo.alpha[logo.index(column, row)];
    for (int32_t dy = -1; dy <= 1; ++dy)
        for (int32_t dx = -1; dx <= 1; ++dx) {
            const int32_t c = column + dx, r = row + dy;
            // Neighbours beyond the rectangle are skipped, so a corner pixel is judged by three
            // neighbours.
            if (c < 0 || r < 0 || c >= logo.rectangle.width || r >= logo.rectangle.height) continue;
            if (std::fabs(logo.alpha[logo.index(c, r)] - a) > kNoOpacity) return true;
        }
    return false;
}

}  // namespace

// A path whose selector is '0' brings in its white and mask siblings; any other path is taken as
// the mask itself, and no opacity is estimated from it.
SetCheck checkSet(const BurntLogo& logo, const std::string& blackPath) {
    SetCheck check;
    int32_t x = 0, y = 0;
    readNamePosition(blackPath.c_str(), "_x_", x);
    readNamePosition(blackPath.c_str(), "_y_", y);
    const char selector = blackPath.size() >= 5 ? blackPath[blackPath.size() - 5] : '?';
    const std::string maskPath = selector == '0' ? sibling(blackPath, '2') : blackPath;
    Picture black, white;
    if (selector == '0') {
        black = readBmp(blackPath);
        if (exists(sibling(blackPath, '1'))) {
            white = readBmp(sibling(blackPath, '1'));
            // One column and row index both pictures in the estimate below, so their sizes must
            // agree.
            check.hasOpacity = white.width == black.width && white.height == black.height;
        }
    }
    // Without a mask file the black bitmap serves as the mask, as in the filter.
    const Picture mask = exists(maskPath) ? readBmp(maskPath) : black;
    // readBmp never returns an empty picture, so this means that the path has another selector
    // than '0' and could not be opened.
    if (mask.pixels.empty()) throw std::runtime_error(blackPath + ": neither a black bitmap nor a mask");
    check.rectangle = Rectangle{x, y, mask.width, mask.height};
    const Rectangle& logoBox = logo.box;
    check.holdsBox = logoBox.x >= x && logoBox.y >= y && logoBox.x + logoBox.width <= x + mask.width &&
                     logoBox.y + logoBox.height <= y + mask.height;

    // Turns a frame position into the set's own column and row, which may be used only when the
    // result is true.
    auto inSet = [&](int32_t frameX, int32_t frameY, int32_t& column, int32_t& row) {
        column = frameX - x;
        row = frameY - y;
        return column >= 0 && row >= 0 && column < mask.width && row < mask.height;
    };
    auto maskedAt = [&](int32_t frameX, int32_t frameY) {
        int32_t column = 0, row = 0;
        return inSet(frameX, frameY, column, row) && mask.at(column, row) != mask.key();
    };

    const Rectangle& r = logo.rectangle;
    const Rectangle& box = logo.box;
    double errorSum = 0, besideSum = 0, edgeSum = 0, insideSum = 0;
    std::size_t boxPixels = 0, visible = 0, visibleMasked = 0, trueMasked = 0, extra = 0;
    for (int32_t row = 0; row < r.height; ++row) {
        for (int32_t column = 0; column < r.width; ++column) {
            const int32_t fx = r.x + column, fy = r.y + row;
            const std::size_t at = logo.index(column, row);
            const double a = logo.alpha[at];
            const bool isMasked = maskedAt(fx, fy);
            if (logo.mask[at]) ++trueMasked;
            else if (isMasked) ++extra;
            if (a >= kVisibleOpacity) {
                ++visible;
                if (isMasked) ++visibleMasked;
            }
            const bool inBox = fx >= box.x && fy >= box.y && fx < box.x + box.width && fy < box.y + box.height;
            // The mask counts above cover the whole rectangle, the opacity error only the logo's
            // box, so this skip has to follow them.
            if (!inBox || !check.hasOpacity) continue;
            // Stays 0 where the set has no pixel or shows both keys, so a missed logo pixel of
            // opacity 0.5 adds an error of 0.5.
            double estimate = 0;
            int32_t sc = 0, sr = 0;
            if (inSet(fx, fy, sc, sr)) {
                const uint32_t b = black.at(sc, sr), w = white.at(sc, sr);
                // A pixel of both key colours lies outside the logo, whatever the keys are.
                // With keys kb and kw, b = kb + α(L − kb) and w = kw + α(L − kw),
                // so w − b = (1 − α)(kw − kb) per channel: keys off 0 and 255 scale it.
                if (b != black.key() || w != white.key()) {
                    double sum = 0;
                    for (int shift : {16, 8, 0}) {
                        const int span = channel(white.key(), shift) - channel(black.key(), shift);
                        // With keys 3 and 255 the span is 252; a difference of 126 between the
                        // bitmaps gives 1 - 126/252 = 0.5. Equal key channels would divide by
                        // zero, so 255 stands in.
                        sum += 1.0 - (channel(w, shift) - channel(b, shift)) / static_cast<double>(span != 0 ? span : 255);
                    }
                    estimate = sum / 3.0;
                }
            }
            const double error = std::fabs(estimate - a);
            errorSum += error;
            ++boxPixels;
            // Each box pixel goes into exactly one of the three sums. As all are divided by the
            // same pixel count below, the parts add up to alphaError.
            if (a <= kNoOpacity) besideSum += error;
            else if (opacityChangesAround(logo, column, row)) edgeSum += error;
            else insideSum += error;
        }
    }
    // Masked pixels of the set that lie outside the true rectangle are extra too.
    for (int32_t row = 0; row < mask.height; ++row) {
        for (int32_t column = 0; column < mask.width; ++column) {
            const int32_t fx = x + column, fy = y + row;
            const bool inTrue = fx >= r.x && fy >= r.y && fx < r.x + r.width && fy < r.y + r.height;
            if (!inTrue && mask.at(column, row) != mask.key()) ++extra;
        }
    }
    check.alphaError = boxPixels > 0 ? errorSum / static_cast<double>(boxPixels) : 0.0;
    if (boxPixels > 0) {
        check.alphaErrorBeside = besideSum / static_cast<double>(boxPixels);
        check.alphaErrorEdge = edgeSum / static_cast<double>(boxPixels);
        check.alphaErrorInside = insideSum / static_cast<double>(boxPixels);
    }
    check.maskCoverage = visible > 0 ? static_cast<double>(visibleMasked) / static_cast<double>(visible) : 1.0;
    // Relative to the true mask's size, so it can exceed 1: 50 extra pixels on a mask of 40 give
    // 1.25.
    check.extraMasked = trueMasked > 0 ? static_cast<double>(extra) / static_cast<double>(trueMasked) : 0.0;
    return check;
}

}  // namespace vanisk::quality
