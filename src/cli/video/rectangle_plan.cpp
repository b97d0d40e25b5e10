#include "video/rectangle_plan.h"

#include <algorithm>
#include <cstdint>

#include "app/cli_error.h"
#include "filter/settings_table.h"
#include "plugin/preview_rectangle.h"

namespace vanisk::cli {

namespace {

// The format the whole frames pass in beside the crop: the source's, where
// the output keeps it, the rate is steady and no trace asks for the full
// frames the filter would see; none otherwise.
std::optional<YuvFormat> keptYuvFormat(const RenderJob& job, const VideoFacts& facts) {
    const std::optional<YuvFormat> yuv = yuvFormatFor(facts.pixelFormat, facts.colourMatrix, facts.colourRange);
    if (!yuv) return std::nullopt;
    if (chosenPixelFormat(job.encoder, facts.width, facts.height, facts.pixelFormat) != yuv->pixelFormat) {
        return std::nullopt;
    }
    if (facts.variableRate()) return std::nullopt;
    if (!job.filter.traceFile.empty()) return std::nullopt;
    return yuv;
}

// Each instance's logo rectangle in the frame; none where one cannot be
// found before the filter starts (the full-frame path then says why).
std::optional<std::vector<LogoRectangle>> chainRectangles(PluginModule& plugin, const std::vector<ChainLink>& links,
                                                          const VideoFacts& facts) {
    std::vector<LogoRectangle> logos;
    try {
        for (const ChainLink& link : links) logos.push_back(findLogoRectangle(plugin, link.settings, facts.width, facts.height));
    } catch (const CliError&) {
        return std::nullopt;
    }
    return logos;
}

// The area the crop must hold: every logo, and with the motion fill the
// band it reads around them.
LogoRectangle areaAround(const std::vector<LogoRectangle>& logos, const RenderJob& job, const VideoFacts& facts) {
    const LogoRectangle around = boundingRectangle(logos);
    if (!job.motionFill) return around;
    const int32_t margin = job.motionFill->settings.margin;
    const int32_t left = std::max(0, around.x - margin), top = std::max(0, around.y - margin);
    const int32_t right = std::min(facts.width, around.x + around.width + margin);
    const int32_t bottom = std::min(facts.height, around.y + around.height + margin);
    return LogoRectangle{left, top, right - left, bottom - top};
}

// Where the frame's point (0, 0) lies in the crop, for one instance.
struct CropShift {
    int32_t x;
    int32_t y;
};

// Logos far apart (opposite corners) go as their parts alone, stacked,
// rather than with the picture between them, where that halves the pixels
// at least: `plan` then holds the stack. The motion fill works on the band
// around the logos in one crop. Returns each instance's shift: the crop's
// corner, or its part's place in the stack.
std::vector<CropShift> stackFarParts(const std::vector<CropRectangle>& parts, bool motionFill, RectangleOnly& plan) {
    std::vector<CropShift> shifts(parts.size(), CropShift{-plan.crop.x, -plan.crop.y});
    std::vector<std::size_t> groupOf;
    const std::vector<CropRectangle> groups = groupOverlapping(parts, groupOf);
    int32_t stackWidth = 0;
    int64_t stackHeight = 0;
    std::vector<int32_t> groupTop;
    for (const CropRectangle& group : groups) {
        groupTop.push_back(static_cast<int32_t>(stackHeight));
        stackWidth = std::max(stackWidth, group.width);
        stackHeight += group.height;
    }
    const bool halves = stackWidth * stackHeight * 2 <= static_cast<int64_t>(plan.crop.width) * plan.crop.height;
    if (groups.size() < 2 || motionFill || !halves) return shifts;
    plan.stacked = groups;
    plan.crop = {0, 0, stackWidth, static_cast<int32_t>(stackHeight)};
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const CropRectangle& group = groups[groupOf[i]];
        shifts[i] = CropShift{-group.x, groupTop[groupOf[i]] - group.y};
    }
    return shifts;
}

// Only the instances' parts go back: a chain's crop may hold the picture
// between them, the motion fill's the band around them, and those pixels
// would only make the round trip through BGRA. One last Config call puts
// each rectangle where it lies in the crop.
void placeChainInCrop(std::vector<ChainLink> links, const std::vector<LogoRectangle>& logos,
                      const std::vector<CropRectangle>& parts, const std::vector<CropShift>& shifts, bool motionFill,
                      RectangleOnly& plan) {
    for (std::size_t i = 0; i < logos.size() && (logos.size() > 1 || motionFill); ++i) {
        plan.pastes.push_back(CropPaste{parts[i], parts[i].x + shifts[i].x, parts[i].y + shifts[i].y});
    }
    for (std::size_t i = 0; i < links.size(); ++i) {
        links[i].settings.settings.emplace_back(optionOf(&FilterInstance::logoX), std::to_string(logos[i].x + shifts[i].x));
        links[i].settings.settings.emplace_back(optionOf(&FilterInstance::logoY), std::to_string(logos[i].y + shifts[i].y));
    }
    plan.filter.chain = std::move(links);
}

}  // namespace

std::optional<RectangleOnly> planRectangleOnly(PluginModule& plugin, const RenderJob& job, const VideoFacts& facts) {
    const std::optional<YuvFormat> yuv = keptYuvFormat(job, facts);
    if (!yuv) return std::nullopt;
    // A chain's crop holds every instance's rectangle: each instance changes
    // its own rectangle alone, so the crop's frame passes the chain as the
    // whole frame would.
    std::vector<ChainLink> links = chainLinks(job.filter);
    const std::optional<std::vector<LogoRectangle>> logos = chainRectangles(plugin, links, facts);
    if (!logos) return std::nullopt;
    std::vector<CropRectangle> parts(logos->size());
    for (std::size_t i = 0; i < logos->size(); ++i) {
        if (!evenCropAround((*logos)[i], facts.width, facts.height, parts[i])) return std::nullopt;
    }
    RectangleOnly plan;
    if (!evenCropAround(areaAround(*logos, job, facts), facts.width, facts.height, plan.crop)) return std::nullopt;
    plan.yuv = *yuv;
    plan.filter = job.filter;
    const std::vector<CropShift> shifts = stackFarParts(parts, job.motionFill.has_value(), plan);
    placeChainInCrop(std::move(links), *logos, parts, shifts, job.motionFill.has_value(), plan);
    return plan;
}

bool mayRunRectangleOnly(const RenderJob& job) {
    if (!job.filter.traceFile.empty()) return false;
    // An encoder that writes a format of its own for every source (RGB,
    // packed) takes whole BGRA frames.
    const CodecFacts* codec = findCodec(job.encoder.codec);
    const bool ownFormat = job.encoder.pixelFormat.empty() && codec != nullptr && !codec->keepsSourceFormat;
    const std::string written = ownFormat ? codec->pixelFormat : job.encoder.pixelFormat;
    return written.empty() || yuvFormatFor(written, "", "").has_value();
}

}  // namespace vanisk::cli
