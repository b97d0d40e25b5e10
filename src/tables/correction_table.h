// The tables of colour correction: the lookup table of the black bitmap and
// the white level, and the per-channel tables of the masked pixels.
#pragma once

#include <cstddef>

#include "filter/filter_instance.h"

namespace vanisk {

// Fills correctionLut from whiteLevel and the red component of blackKey.
void buildCorrectionTable(FilterInstance& instance);

// The most distinct tables the masked pixels may need (64 KB of entries per
// 256 tables, 256 corrections each to build): a set beyond it is corrected
// frame by frame instead, so a start stays short whatever the bitmaps hold.
constexpr std::size_t kMostCorrectionTables = 8192;

// For correction mode 1 or 2, builds correctionTables, correctionEntries and
// correctionRowStarts from the bitmaps, the keys, the keep mask and (mode 1)
// correctionLut; leaves them empty for the other modes, when the masked
// pixels need more than kMostCorrectionTables tables or when memory runs
// out. A table maps the frame value c of one channel to what the
// correction of the whole rectangle gives for c: the same bytes, looked up.
void buildMaskedPixelCorrection(FilterInstance& instance);

}  // namespace vanisk
