/*
 * Names, checks and writes the files an extraction leaves in its output folder. checkExtractOutput
 * tests the folder against the names isExtractOutputName recognises, writeExtractedSet encodes a
 * set and commits its files, and removeStaleOutputs uses the same name rules to delete leftovers
 * that were not just written. The naming functions and the recognising ones therefore have to
 * change together. File contents go through AtomicOutput, whose commit is called only after
 * everything has been written to it.
 */
#include "app/extract_output.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

#include "app/cli_error.h"
#include "bitmaps/bmp_writer.h"
#include "images/png_writer.h"
#include "system/atomic_output.h"
#include "system/file_system.h"
#include "system/folders.h"

namespace vanisk::cli {

// Packs three bytes in the order blue, green, red into 0x00RRGGBB: bytes 10 20 30 in hex become
// 0x302010. The picture's rows must follow each other without padding, and bytes must hold width *
// height * 3 entries.
std::vector<uint32_t> rgbPixels(const extract::BgrPicture& picture) {
    std::vector<uint32_t> pixels(static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height));
    for (size_t i = 0; i < pixels.size(); ++i) {
        const uint8_t* bgr = picture.bytes.data() + i * 3;
        pixels[i] = (static_cast<uint32_t>(bgr[2]) << 16) | (static_cast<uint32_t>(bgr[1]) << 8) | bgr[0];
    }
    return pixels;
}

namespace {

bool isSeparator(char c) { return c == '/' || c == '\\'; }

// The folder a missing OUTDIR would be made in.
std::string parentFolder(std::string folder) {
    while (folder.size() > 1 && isSeparator(folder.back())) folder.pop_back();
    // Trailing separators are gone by now, so out/sets/ gives out. A bare name gives the current
    // folder, and /sets gives the root, which must keep its separator.
    const size_t separator = folder.find_last_of("/\\");
    if (separator == std::string::npos) return ".";
    if (separator == 0) return folder.substr(0, 1);
    return folder.substr(0, separator);
}

bool startsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

bool endsWith(const std::string& text, const std::string& suffix) {
    // The length is compared first, because the subtraction would wrap around for a text shorter
    // than the suffix.
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// A set's file or picture of exactly this stem.
bool isLogoFileName(const std::string& name, const std::string& stem) {
    // Whatever stands between _x_ and .bmp is accepted, so a set written earlier for another
    // rectangle is recognised too.
    return name == stem + "-logo.png" || (startsWith(name, stem + "_x_") && endsWith(name, ".bmp"));
}

// "STEM-N" when the name starts with it (N a number), else empty.
std::string numberedStem(const std::string& name, const std::string& stem) {
    if (!startsWith(name, stem + "-")) return "";
    size_t digits = stem.size() + 1;
    while (digits < name.size() && name[digits] >= '0' && name[digits] <= '9') ++digits;
    // At least one digit is required. With the stem logo, logo-12_x_5_y_6_0.bmp gives logo-12,
    // while logo-logo.png gives an empty string.
    return digits > stem.size() + 1 ? name.substr(0, digits) : std::string();
}

}  // namespace

// The index counts from 0 and the names from 1: two logos become STEM-1 and STEM-2, and a single
// one keeps the plain stem.
std::string logoStem(const std::string& stem, size_t index, size_t count) {
    return count == 1 ? stem : stem + "-" + std::to_string(index + 1);
}

std::string pathInFolder(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    if (isSeparator(folder.back())) return folder + name;
    return folder + "/" + name;
}

// Covers STEM.vcf and the pictures of STEM and STEM-N, but not STEM-N.vcf. That script counts as
// belonging to a job of its own, which removeStaleOutputs relies on.
bool isExtractOutputName(const std::string& name, const std::string& stem) {
    if (name == stem + ".vcf" || isLogoFileName(name, stem)) return true;
    const std::string numbered = numberedStem(name, stem);
    return !numbered.empty() && isLogoFileName(name, numbered);
}

// Throws when the folder cannot take the output. A missing folder is accepted without being made,
// provided its direct parent exists, is a folder and is writable; deeper missing levels are
// refused.
void checkExtractOutput(const std::string& folder, const std::string& stem, ExistingOutput existing) {
    const FileFacts facts = examineFile(folder);
    if (!facts.exists) {
        const std::string parent = parentFolder(folder);
        const FileFacts above = examineFile(parent);
        if (!above.exists) throw CliError(folder + ": cannot create the folder: " + above.error);
        if (!above.folder) throw CliError(folder + ": cannot create the folder: " + parent + " is not a folder");
        if (!above.writable) throw CliError(folder + ": cannot create the folder: " + parent + " is not writable");
        return;
    }
    if (!facts.folder) throw CliError(folder + ": exists and is not a folder");
    for (const std::string& name : listFolder(folder))
        if (isExtractOutputName(name, stem)) checkExistingOutput(pathInFolder(folder, name), existing);
    // The script's own temporary file: the folder takes files, or says why not.
    AtomicOutput probe(pathInFolder(folder, stem + ".vcf"), existing);
}

// The dots are resolved in the text alone, so the path need not exist. If the current folder
// cannot be found out, the path comes back as given.
std::string absolutePath(const std::string& path) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    if (error) return path;
    return absolute.lexically_normal().make_preferred().string();
}

std::vector<std::string> removeStaleOutputs(const std::string& folder, const std::string& stem,
                                            const std::vector<std::string>& written, std::vector<std::string>& kept) {
    std::vector<std::string> writtenNames;
    // Reduced to bare names to match listFolder's. Without a separator the search gives npos, and
    // adding 1 wraps to 0, which keeps the whole name.
    for (const std::string& path : written) writtenNames.push_back(path.substr(path.find_last_of("/\\") + 1));
    // One listing taken before anything is deleted, so the answers of present do not depend on the
    // order of removal.
    const std::vector<std::string> names = listFolder(folder);
    const auto present = [&](const std::string& name) { return std::find(names.begin(), names.end(), name) != names.end(); };
    std::vector<std::string> removed;
    for (const std::string& name : names) {
        if (!isExtractOutputName(name, stem) ||
            std::find(writtenNames.begin(), writtenNames.end(), name) != writtenNames.end())
            continue;
        // STEM-N's own job: its script is there beside it.
        const std::string numbered = numberedStem(name, stem);
        // With the stem logo, logo-2-logo.png stays if logo-2.vcf was in the listing, and is
        // treated as a leftover otherwise.
        if (!numbered.empty() && present(numbered + ".vcf")) continue;
        const std::string path = pathInFolder(folder, name);
        if (std::remove(path.c_str()) == 0) {
            removed.push_back(name);
        } else {
            // A file that cannot be removed is reported through kept with the system's reason, and
            // the loop goes on with the rest.
            kept.push_back(path + ": " + std::strerror(errno));
        }
    }
    return removed;
}

// A short write throws before commit is reached.
void writeTextFile(const std::string& path, const std::string& text, ExistingOutput existing) {
    AtomicOutput output(path, existing);
    if (std::fwrite(text.data(), 1, text.size(), output.stream()) != text.size())
        throw CliError(path + ": writing failed: " + std::strerror(errno));
    output.commit();
}

// Ends in an underscore so that the picture's digit and .bmp can follow: STEM_x_12_y_34_ becomes
// STEM_x_12_y_34_2.bmp for the mask.
std::string setBaseName(const std::string& folder, const std::string& stem, const extract::PixelRect& rectangle) {
    return pathInFolder(folder, stem + "_x_" + std::to_string(rectangle.x) + "_y_" + std::to_string(rectangle.y) + "_");
}

std::string stemOfInput(const std::string& input) {
    std::string name = input;
    const size_t separator = name.find_last_of("/\\");
    if (separator != std::string::npos) name = name.substr(separator + 1);
    const size_t dot = name.rfind('.');
    // A leading dot is not an extension, so .hidden keeps its name.
    if (dot != std::string::npos && dot > 0) name = name.substr(0, dot);
    // Wildcards go before the trailing marks are trimmed, since removing them can expose a mark:
    // shot_*.png becomes shot_ and then shot. A pattern such as *.png leaves nothing and falls
    // back to logo.
    name.erase(std::remove_if(name.begin(), name.end(), [](char c) { return c == '*' || c == '?'; }), name.end());
    while (!name.empty() && (name.back() == '_' || name.back() == '-' || name.back() == '.' || name.back() == ' '))
        name.pop_back();
    return name.empty() ? std::string("logo") : name;
}

// Draws the set's pictures side by side as 0x00RRGGBB pixels and returns the size through width
// and height. A full set shows the logo over black, over white, its opacity and the mask; other
// modes show the mask alone.
std::vector<uint32_t> overviewPicture(const extract::LogoSet& set, int32_t& width, int32_t& height) {
    const int32_t w = set.rectangle.width;
    const int32_t h = set.rectangle.height;
    // Enlarged so that small logos can be seen, within about 320 pixels a panel.
    const int32_t scale = std::clamp(320 / std::max(1, std::max(w, h)), 1, 8);
    constexpr int32_t kGap = 4;
    std::vector<std::vector<uint32_t>> panels;
    if (set.mode == extract::SetMode::Full) {
        panels.push_back(rgbPixels(set.overBlack));
        panels.push_back(rgbPixels(set.overWhite));
    }
    std::vector<uint32_t> opacity(set.opacity.size());
    for (size_t i = 0; i < opacity.size(); ++i) {
        const uint32_t level = static_cast<uint32_t>(std::lround(std::clamp(set.opacity[i], 0.0f, 1.0f) * 255.0f));
        // Repeats the level in all three channels to make a grey: 128 becomes 0x808080.
        opacity[i] = level * 0x010101u;
    }
    if (set.mode == extract::SetMode::Full) panels.push_back(opacity);
    panels.push_back(rgbPixels(set.mask));
    const int32_t count = static_cast<int32_t>(panels.size());
    // Gaps lie only between panels: four panels of 100 pixels at scale 3 make 4 * 300 + 3 * 4 =
    // 1212.
    width = count * w * scale + (count - 1) * kGap;
    height = h * scale;
    // The grey filled in here stays visible in the gaps, as the loops below write only inside the
    // panels.
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height), 0x808080u);
    for (int32_t p = 0; p < count; ++p) {
        const int32_t left = p * (w * scale + kGap);
        // Each source pixel becomes a square of scale by scale, because the integer divisions map
        // neighbouring targets to the same source.
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < w * scale; ++x)
                pixels[static_cast<size_t>(y) * width + left + x] =
                    panels[p][static_cast<size_t>(y / scale) * w + x / scale];
    }
    return pixels;
}

// The order is part of the contract: writeExtractedSet pairs the pictures with these paths by
// index and takes the overview from the last one.
std::vector<std::string> extractedSetFiles(const extract::LogoSet& set, const std::string& folder,
                                           const std::string& stem, bool setOnly) {
    const std::string base = setBaseName(folder, stem, set.rectangle);
    std::vector<std::string> paths;
    if (set.mode == extract::SetMode::Full) {
        paths.push_back(base + "0.bmp");
        paths.push_back(base + "1.bmp");
    }
    paths.push_back(base + "2.bmp");
    if (!setOnly) paths.push_back(pathInFolder(folder, stem + "-logo.png"));
    return paths;
}

// Works in three stages: encode everything in memory, write everything to temporaries, then commit
// one by one. An encoding or writing failure thus comes before any commit.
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
    // paths may be one longer than pictures; the extra last entry is the overview's.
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
            // The files committed before the failing one are removed again, then the error is
            // passed on to the caller.
            for (size_t j = 0; j < i; ++j) std::remove(files[j].path.c_str());
            throw;
        }
        written.files.push_back(files[i].path);
    }
    // The first picture of the set: 0.bmp for a full set, 2.bmp when there is only a mask.
    written.logoPath = paths.front();
    return written;
}

}  // namespace vanisk::cli
