/*
 * Names, draws and writes the files of an extracted set. extractedSetFiles fixes the names and
 * their order, and writeExtractedSet fills them in that same order: the bitmaps first, the
 * overview picture last. All bytes are encoded in memory and written to pending outputs before the
 * first commit, and a failed commit takes back those made before it.
 */
#include "app/extract_output.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "app/cli_error.h"
#include "bitmaps/bmp_writer.h"
#include "images/png_writer.h"
#include "system/atomic_output.h"

namespace vanisk::cli {

// Expects tightly packed rows of three bytes a pixel, blue first: the bytes 10 20 30 (hex) become
// 0x302010.
std::vector<uint32_t> rgbPixels(const extract::BgrPicture& picture) {
    std::vector<uint32_t> pixels(static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height));
    for (size_t i = 0; i < pixels.size(); ++i) {
        const uint8_t* bgr = picture.bytes.data() + i * 3;
        pixels[i] = (static_cast<uint32_t>(bgr[2]) << 16) | (static_cast<uint32_t>(bgr[1]) << 8) | bgr[0];
    }
    return pixels;
}

namespace {

// An empty folder gives the bare name, not one under the root, and a folder that already ends in a
// separator of either kind gets no second one.
std::string joinPath(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    const char last = folder.back();
    if (last == '/' || last == '\\') return folder + name;
    return folder + "/" + name;
}

}  // namespace

// Folder "out", stem "clip" and a rectangle at 12, 30 give "out/clip_x_12_y_30_".
std::string setBaseName(const std::string& folder, const std::string& stem, const extract::PixelRect& rectangle) {
    return joinPath(folder, stem + "_x_" + std::to_string(rectangle.x) + "_y_" + std::to_string(rectangle.y) + "_");
}

// The order of the steps matters: the extension goes first, then the wildcards, then the
// separators they leave at the end. "frames/shot_*.png" passes through "shot_*" and "shot_" to
// "shot"; "*.png" ends up empty and becomes "logo". A dot in first place is not taken for an
// extension.
std::string stemOfInput(const std::string& input) {
    std::string name = input;
    const size_t separator = name.find_last_of("/\\");
    if (separator != std::string::npos) name = name.substr(separator + 1);
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0) name = name.substr(0, dot);
    name.erase(std::remove_if(name.begin(), name.end(), [](char c) { return c == '*' || c == '?'; }), name.end());
    while (!name.empty() && (name.back() == '_' || name.back() == '-' || name.back() == '.' || name.back() == ' '))
        name.pop_back();
    return name.empty() ? std::string("logo") : name;
}

std::vector<uint32_t> overviewPicture(const extract::LogoSet& set, int32_t& width, int32_t& height) {
    const int32_t w = set.rectangle.width;
    const int32_t h = set.rectangle.height;
    // Enlarged so that small logos can be seen, within about 320 pixels a panel.
    const int32_t scale = std::clamp(320 / std::max(1, std::max(w, h)), 1, 8);
    // Width in pixels of the grey strip between two panels.
    constexpr int32_t kGap = 4;
    std::vector<std::vector<uint32_t>> panels;
    // A mask-only set has no colour pictures to show, so its overview is the mask panel alone.
    if (set.mode == extract::SetMode::Full) {
        panels.push_back(rgbPixels(set.overBlack));
        panels.push_back(rgbPixels(set.overWhite));
    }
    std::vector<uint32_t> opacity(set.opacity.size());
    for (size_t i = 0; i < opacity.size(); ++i) {
        // Clamped before scaling so that the level stays within 0 to 255; an opacity of 0.5 gives
        // 128.
        const uint32_t level = static_cast<uint32_t>(std::lround(std::clamp(set.opacity[i], 0.0f, 1.0f) * 255.0f));
        // Copies the level into all three channels: 0x80 becomes 0x808080.
        opacity[i] = level * 0x010101u;
    }
    if (set.mode == extract::SetMode::Full) panels.push_back(opacity);
    panels.push_back(rgbPixels(set.mask));
    const int32_t count = static_cast<int32_t>(panels.size());
    // Gaps lie only between panels: four panels 100 wide at scale 3 take 4 * 300 + 3 * 4 = 1212
    // pixels.
    width = count * w * scale + (count - 1) * kGap;
    height = h * scale;
    // The grey fill stays visible only in the gaps, as the panels cover everything else.
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height), 0x808080u);
    for (int32_t p = 0; p < count; ++p) {
        const int32_t left = p * (w * scale + kGap);
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < w * scale; ++x)
                pixels[static_cast<size_t>(y) * width + left + x] =
                    panels[p][static_cast<size_t>(y / scale) * w + x / scale];
    }
    return pixels;
}

// The order is relied on by writeExtractedSet: it pairs the names with the pictures by index,
// takes the first as the --logo file and the last as the overview picture. A new file has to be
// added in both places.
std::vector<std::string> extractedSetFiles(const extract::LogoSet& set, const std::string& folder,
                                           const std::string& stem, bool setOnly) {
    const std::string base = setBaseName(folder, stem, set.rectangle);
    std::vector<std::string> paths;
    if (set.mode == extract::SetMode::Full) {
        paths.push_back(base + "0.bmp");
        paths.push_back(base + "1.bmp");
    }
    paths.push_back(base + "2.bmp");
    if (!setOnly) paths.push_back(joinPath(folder, stem + "-logo.png"));
    return paths;
}

WrittenSet writeExtractedSet(const extract::LogoSet& set, const std::string& folder, const std::string& stem,
                             ExistingOutput existing, bool setOnly) {
    const std::vector<std::string> paths = extractedSetFiles(set, folder, stem, setOnly);
    struct Pending {
        std::string path;
        std::vector<uint8_t> bytes;
    };
    std::vector<Pending> files;
    const int32_t w = set.rectangle.width;
    const int32_t h = set.rectangle.height;
    // In the order extractedSetFiles names them.
    std::vector<const extract::BgrPicture*> pictures = {&set.mask};
    if (set.mode == extract::SetMode::Full) pictures = {&set.overBlack, &set.overWhite, &set.mask};
    for (size_t i = 0; i < pictures.size(); ++i)
        files.push_back({paths[i], encodeBmpTopDown(w, h, rgbPixels(*pictures[i]))});
    if (!setOnly) {
        int32_t pictureWidth = 0, pictureHeight = 0;
        const std::vector<uint32_t> picture = overviewPicture(set, pictureWidth, pictureHeight);
        files.push_back({paths.back(), pngBytes(pictureWidth, pictureHeight, picture)});
    }

    // Every file is complete in its temporary before the first is renamed.
    std::vector<std::unique_ptr<AtomicOutput>> outputs;
    for (const Pending& file : files) {
        outputs.push_back(std::make_unique<AtomicOutput>(file.path, existing));
        if (std::fwrite(file.bytes.data(), 1, file.bytes.size(), outputs.back()->stream()) != file.bytes.size())
            throw CliError(file.path + ": writing failed: " + std::strerror(errno));
    }
    WrittenSet written;
    for (size_t i = 0; i < outputs.size(); ++i) {
        try {
            outputs[i]->commit();
        } catch (...) {
            // Takes away the files already put in place, so that a failure at the third does not
            // leave the first two behind as half a set. The exception then goes on to the caller.
            for (size_t j = 0; j < i; ++j) std::remove(files[j].path.c_str());
            throw;
        }
        written.files.push_back(files[i].path);
    }
    written.logoPath = paths.front();
    return written;
}

}  // namespace vanisk::cli
