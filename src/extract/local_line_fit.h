// The line fit c = slope * x + offset, pixel by pixel, on the frames in which
// the picture around that pixel is flat enough to say what lies behind it.
//
// A plane through the whole ring needs the picture to be flat around the
// whole logo, which a busy clip or a wide logo seldom shows. Each pixel
// needs less: the ring straight across from it, left and right of its row or
// above and below its column, agreeing, so that the picture between them can
// be taken as the line from one to the other. Each pixel gets its own frames,
// from every shot that passes flat picture across it.
#pragma once

#include <cstdint>
#include <vector>

#include "extract/logo_fit.h"

namespace vanisk::extract {

// Fills slope, offset, scatter and changing of `estimate` over the fit's
// area (unexplained stays clear: the spread fit takes what the lines cannot). Returns, per area pixel, 1 where the pixel had enough
// frames of enough variety for a line that fits them well; the others keep
// slope 1, offset 0, for the spread fit to take.
std::vector<uint8_t> fitLocalLines(const LogoFit& fit, LogoEstimate& estimate);

}  // namespace vanisk::extract
