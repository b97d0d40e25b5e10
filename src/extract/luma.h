// BT.601 luma of a B, G, R pixel. Opacity is one number per pixel, and the
// luma of a decoded 4:2:0 picture keeps the full resolution that its chroma
// lost: fitted on luma, a thin stroke's opacity is not diluted by the colour
// of its neighbours. Only the colour is then fitted per channel.
#pragma once

#include <cstdint>

namespace vanisk::extract {

inline constexpr double kLumaWeight[3] = {0.114, 0.587, 0.299};  // B, G, R

inline double lumaOfBytes(const uint8_t* bgr) {
    return kLumaWeight[0] * bgr[0] + kLumaWeight[1] * bgr[1] + kLumaWeight[2] * bgr[2];
}

}  // namespace vanisk::extract
