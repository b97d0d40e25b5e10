#include "tables/correction_table.h"

namespace vanisk {

// A logo of brightness W and opacity a over a black level K shows
// j = K + a * (W - K); over a background x it shows i = (1 - a) * x + a * W.
// Each entry solves that for x: x = i * o + K - j * o with o = (W - K) / (W - j).
void buildCorrectionTable(FilterInstance& instance) {
    const double white = instance.whiteLevel;
    const double black = instance.blackKey.red;
    for (int i = 0; i < 256; ++i) {
        for (int j = 0; j < 256; ++j) {
            const double denominator = white - j;
            const double o = denominator == 0.0 ? 0.0 : (white - black) / denominator;
            const double t = black - j * o;
            const double product = i * o;
            const double sum = product + t;
            // Values far outside 0..255 are clamped before the conversion so it stays defined.
            int value;
            if (sum >= 256.0) {
                value = 255;
            } else if (sum <= -1.0) {
                value = 0;
            } else {
                value = static_cast<int>(sum);
                if (value < 0) value = 0;
            }
            instance.correctionLut[i * 256 + j] = static_cast<uint8_t>(value);
        }
    }
}

}  // namespace vanisk
