// The tuning reads the same frame views and rectangles as the extraction, so
// a host hands both the same views.
#pragma once

#include "extract/frame_view.h"

namespace vanisk::tune {

using extract::boundingRect;
using extract::FrameView;
using extract::framePixel;
using extract::PixelRect;
using extract::rectContains;
using extract::rectsOverlap;
using extract::viewCovers;

}  // namespace vanisk::tune
