// The logo kinds of the benchmark: the kinds of broadcast logo the filter
// and the extraction must handle, each with its text, place and make-up.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "burnt_logo.h"
#include "logo_design.h"

namespace vanisk::quality {

struct LogoKind {
    const char* name;
    const char* text;  // rendered by the caller (any font) into a coverage picture; empty: none
    int32_t fontSize;
    const char* description;
    LogoDesign (*design)(const Coverage& text);  // the text trimmed to its glyphs
    Corner corner;                               // where it sits, this far in from the frame's edges
    int32_t marginX;
    int32_t marginY;
};

const std::vector<LogoKind>& logoKinds();
const LogoKind* findLogoKind(const std::string& name);

// The kind's logo on a frame of the given size; `text` is the coverage of
// the kind's rendered text (trimmed here), ignored by kinds without text.
BurntLogo makeLogo(const LogoKind& kind, const Coverage& text, int32_t frameWidth, int32_t frameHeight);

}  // namespace vanisk::quality
