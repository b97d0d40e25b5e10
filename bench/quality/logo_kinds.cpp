#include "logo_kinds.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace vanisk::quality {

namespace {

constexpr int32_t kPad = 4;  // canvas pixels around the drawing

Coverage disc(double radius) {
    const auto side = static_cast<int32_t>(std::ceil(2 * radius)) + 2;
    const double centre = side / 2.0;
    return coverageOf(side, side, [=](double px, double py) { return std::hypot(px - centre, py - centre) <= radius; });
}

Coverage roundedBox(int32_t width, int32_t height, double radius) {
    return coverageOf(width, height, [=](double px, double py) {
        const double qx = std::fabs(px - width / 2.0) - (width / 2.0 - radius);
        const double qy = std::fabs(py - height / 2.0) - (height / 2.0 - radius);
        return std::hypot(std::max(qx, 0.0), std::max(qy, 0.0)) + std::min(std::max(qx, qy), 0.0) <= radius;
    });
}

// Translucent white text, the most common channel logo.
LogoDesign whiteText(const Coverage& text) {
    LogoDesign design(text.width + 2 * kPad, text.height + 2 * kPad);
    design.paint(text, kPad, kPad, 0xffffff, 0.5);
    return design;
}

// An opaque two-colour emblem: a blue disc with a gold ring, a gold core and
// a bar, so it has hard edges, thin parts and an asymmetry.
LogoDesign opaqueEmblem(const Coverage&) {
    constexpr double kRadius = 24;
    const int32_t side = static_cast<int32_t>(2 * kRadius) + 2 * kPad + 2;
    const double centre = side / 2.0;
    LogoDesign design(side, side);
    design.paint(disc(kRadius), kPad, kPad, 0x1f5fbf, 1.0);
    const Coverage ring = coverageOf(side, side, [=](double px, double py) {
        const double d = std::hypot(px - centre, py - centre);
        return d <= 20 && d >= 17;
    });
    design.paint(ring, 0, 0, 0xf0c030, 1.0);
    const Coverage core = coverageOf(side, side, [=](double px, double py) {
        const bool dot = std::hypot(px - centre, py - centre) <= 8;
        const bool bar = px >= centre && px <= centre + 17 && std::fabs(py - centre) <= 2.5;
        return dot || bar;
    });
    design.paint(core, 0, 0, 0xf0c030, 1.0);
    return design;
}

// A dark translucent box with opaque white text on it, as on sports channels.
LogoDesign boxUnderText(const Coverage& text) {
    constexpr int32_t kBoxPadX = 10;
    constexpr int32_t kBoxPadY = 6;
    const int32_t boxWidth = text.width + 2 * kBoxPadX;
    const int32_t boxHeight = text.height + 2 * kBoxPadY;
    LogoDesign design(boxWidth + 2 * kPad, boxHeight + 2 * kPad);
    design.paint(roundedBox(boxWidth, boxHeight, 6.0), kPad, kPad, 0x1a2c52, 0.45);
    design.paint(text, kPad + kBoxPadX, kPad + kBoxPadY, 0xffffff, 1.0);
    return design;
}

// Pure red text behind a red dot: green and blue of the logo are 0, which
// the colour correction's key rule meets on every logo pixel over black.
LogoDesign saturatedRed(const Coverage& text) {
    const Coverage dot = disc(std::max(4.0, text.height * 0.3));
    const int32_t gap = 6;
    LogoDesign design(dot.width + gap + text.width + 2 * kPad, std::max(dot.height, text.height) + 2 * kPad);
    design.paint(dot, kPad, kPad + (text.height - dot.height) / 2, 0xff0000, 0.8);
    design.paint(text, kPad + dot.width + gap, kPad, 0xff0000, 0.8);
    return design;
}

// Light text whose opacity falls from 0.9 at its left to 0.15 at its right.
LogoDesign fadingText(const Coverage& text) {
    LogoDesign design(text.width + 2 * kPad, text.height + 2 * kPad);
    const double span = std::max(1, text.width - 1);
    design.paint(text, kPad, kPad, 0xfff0b4, [span](int32_t column) {
        const double t = std::clamp((column - kPad) / span, 0.0, 1.0);
        return 0.9 + (0.15 - 0.9) * t;
    });
    return design;
}

const std::vector<LogoKind> kKinds = {
    {"white-text", "NEWS 24", 30, "translucent white text, opacity 0.5", whiteText, Corner::TopRight, 24, 20},
    {"opaque-emblem", "", 0, "opaque two-colour emblem, opacity 1", opaqueEmblem, Corner::TopLeft, 28, 20},
    {"box-text", "SPORT", 24, "box of opacity 0.45 under opaque white text", boxUnderText, Corner::BottomRight, 30, 26},
    {"red", "LIVE", 28, "pure red dot and text, opacity 0.8", saturatedRed, Corner::TopLeft, 26, 22},
    {"fading-text", "CHANNEL 5", 26, "light text fading from opacity 0.9 to 0.15", fadingText, Corner::BottomLeft, 26, 24},
};

}  // namespace

const std::vector<LogoKind>& logoKinds() { return kKinds; }

const LogoKind* findLogoKind(const std::string& name) {
    for (const LogoKind& kind : kKinds) {
        if (name == kind.name) return &kind;
    }
    return nullptr;
}

BurntLogo makeLogo(const LogoKind& kind, const Coverage& text, int32_t frameWidth, int32_t frameHeight) {
    const Coverage glyphs = trimmed(text);
    if (kind.text[0] != '\0' && glyphs.width == 0) {
        throw std::runtime_error(std::string("the text coverage of ") + kind.name + " is empty");
    }
    return placeLogo(kind.design(glyphs), frameWidth, frameHeight, kind.corner, kind.marginX, kind.marginY);
}

}  // namespace vanisk::quality
