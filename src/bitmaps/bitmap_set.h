// The logo bitmap set: the file the user named and its siblings, which
// differ only in the selector character before the extension.
#pragma once

#include "bitmaps/bitmap_load_report.h"
#include "filter/filter_instance.h"

namespace vanisk {

constexpr int kSiblingPathSize = 256;  // the loader's private copy: 255 characters and a terminator

// Loads the set named by bitmapPath, deriving correctionMode, interpMaskKind,
// the geometry, the key colours and maxBlackDeviation. Returns 0 when the set
// loaded, 1 when not; `report`, when given, says why not.
int loadBitmapSet(FilterInstance& instance, BitmapLoadReport* report = nullptr);

// Loads the set for the fields it derives, then releases its blocks again,
// and any start-up tables, so that a record outside start and end never owns
// a block and a started one passes frames unchanged until it starts again.
int probeBitmapSet(FilterInstance& instance, BitmapLoadReport* report = nullptr);

// Releases the blocks of the three roles; a block interpBitmap shares with
// blackBitmap is released once. Every reference is emptied.
void releaseBitmapSet(FilterInstance& instance);

}  // namespace vanisk
