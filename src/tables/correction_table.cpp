#include "tables/correction_table.h"

#include <cstdint>
#include <cstdlib>

#include "stages/colour_correction.h"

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

namespace {

constexpr uint32_t kTableSize = 256;

// The channel values of a masked pixel's bitmaps, red, green, blue.
struct BitmapChannels {
    int32_t black[3];
    int32_t white[3];
};

BitmapChannels bitmapChannelsAt(const FilterInstance& instance, int32_t m, int32_t j) {
    const std::ptrdiff_t at = static_cast<std::ptrdiff_t>(m) * instance.maskStride + std::ptrdiff_t{j} * 3;
    const uint8_t* black = instance.blackBitmap.pixels + at;
    BitmapChannels channels{{black[2], black[1], black[0]}, {0, 0, 0}};
    if (instance.correctionMode == kCorrectionBlackAndWhite) {
        const uint8_t* white = instance.whiteBitmap.pixels + at;
        channels.white[0] = white[2];
        channels.white[1] = white[1];
        channels.white[2] = white[0];
    }
    return channels;
}

// One channel matching the key marks the pixel as lying outside the logo:
// the correction keeps the frame's own values.
bool touchesKey(const BitmapChannels& channels, const RgbColour& key) {
    return channels.black[0] == key.red || channels.black[1] == key.green || channels.black[2] == key.blue;
}

// Finds the distinct tables, numbered in order of first use from 1 (0 is the
// identity): `numbers` holds, per (channel, black, white), the table's
// number, 0 while it has none (so a zero-filled block starts it), and
// `keyOfTable` the key of each number. Mode 1 depends on the black value
// alone, on every channel alike, so its tables are keyed as channel 0 with
// white 0.
struct TableKeys {
    uint32_t* numbers;     // 3 * 65536
    uint32_t* keyOfTable;  // up to kMostCorrectionTables + 3 * maskWidth + 1
    uint32_t count;
};

std::size_t keyOf(int32_t mode, int channel, int32_t black, int32_t white) {
    if (mode == kCorrectionBlackAndWhiteLevel) return static_cast<std::size_t>(black) << 8;
    return static_cast<std::size_t>(channel) << 16 | static_cast<std::size_t>(black) << 8 | static_cast<std::size_t>(white);
}

void fillTable(const FilterInstance& instance, uint8_t* table, int channel, int32_t black, int32_t white) {
    const int32_t blackKey[3] = {instance.blackKey.red, instance.blackKey.green, instance.blackKey.blue};
    const int32_t whiteKey[3] = {instance.whiteKey.red, instance.whiteKey.green, instance.whiteKey.blue};
    for (int32_t c = 0; c < 256; ++c) {
        const int32_t value = instance.correctionMode == kCorrectionBlackAndWhiteLevel
                                  ? instance.correctionLut[c * 256 + black]
                                  : correctChannelByRatio(c, black, white, blackKey[channel], whiteKey[channel]);
        table[c] = static_cast<uint8_t>(value);
    }
}

template <typename T>
T* allocateZeroed(std::size_t count) {
    return static_cast<T*>(std::calloc(count, sizeof(T)));
}

void releaseCorrection(FilterInstance& instance) {
    std::free(instance.correctionTables);
    std::free(instance.correctionEntries);
    std::free(instance.correctionRowStarts);
    instance.correctionTables = nullptr;
    instance.correctionEntries = nullptr;
    instance.correctionRowStarts = nullptr;
}

}  // namespace

void buildMaskedPixelCorrection(FilterInstance& instance) {
    releaseCorrection(instance);
    const int32_t mode = instance.correctionMode;
    if (mode != kCorrectionBlackAndWhiteLevel && mode != kCorrectionBlackAndWhite) return;
    const int32_t width = instance.maskWidth;
    const int32_t height = instance.maskHeight;
    const int32_t* keep = instance.keepMask;

    std::size_t masked = 0;
    for (std::size_t k = 0; k < static_cast<std::size_t>(width) * static_cast<std::size_t>(height); ++k) {
        if (keep[k] == 0) ++masked;
    }
    TableKeys keys{allocateZeroed<uint32_t>(std::size_t{3} << 16),
                   allocateZeroed<uint32_t>(kMostCorrectionTables + 3 * static_cast<std::size_t>(width) + 1), 1};
    instance.correctionEntries = allocateZeroed<CorrectionEntry>(masked > 0 ? masked : 1);
    instance.correctionRowStarts = allocateZeroed<int32_t>(static_cast<std::size_t>(height) + 1);
    if (keys.numbers == nullptr || keys.keyOfTable == nullptr || instance.correctionEntries == nullptr ||
        instance.correctionRowStarts == nullptr) {
        std::free(keys.numbers);
        std::free(keys.keyOfTable);
        releaseCorrection(instance);
        return;
    }

    // First the entries, with table numbers; then the tables, once their
    // count is known.
    int32_t next = 0;
    bool tooMany = false;
    for (int32_t m = 0; m < height && !tooMany; ++m) {
        instance.correctionRowStarts[m] = next;
        for (int32_t j = 0; j < width; ++j) {
            if (keep[static_cast<std::size_t>(m) * width + j] != 0) continue;
            const BitmapChannels channels = bitmapChannelsAt(instance, m, j);
            uint32_t numbers[3] = {0, 0, 0};
            if (!touchesKey(channels, instance.blackKey)) {
                for (int channel = 0; channel < 3; ++channel) {
                    const std::size_t key = keyOf(mode, channel, channels.black[channel], channels.white[channel]);
                    uint32_t& number = keys.numbers[key];
                    if (number == 0) {
                        number = keys.count++;
                        keys.keyOfTable[number] = static_cast<uint32_t>(key);
                    }
                    numbers[channel] = number;
                }
            }
            instance.correctionEntries[next++] =
                CorrectionEntry{j, numbers[0] * kTableSize, numbers[1] * kTableSize, numbers[2] * kTableSize};
        }
        tooMany = keys.count > kMostCorrectionTables;
    }
    instance.correctionRowStarts[height] = next;
    if (!tooMany) instance.correctionTables = allocateZeroed<uint8_t>(std::size_t{keys.count} * kTableSize);
    std::free(keys.numbers);
    if (instance.correctionTables == nullptr) {
        std::free(keys.keyOfTable);
        releaseCorrection(instance);
        return;
    }
    for (uint32_t c = 0; c < kTableSize; ++c) instance.correctionTables[c] = static_cast<uint8_t>(c);
    for (uint32_t number = 1; number < keys.count; ++number) {
        const uint32_t key = keys.keyOfTable[number];
        fillTable(instance, instance.correctionTables + std::size_t{number} * kTableSize, static_cast<int>(key >> 16),
                  static_cast<int32_t>(key >> 8 & 0xff), static_cast<int32_t>(key & 0xff));
    }
    std::free(keys.keyOfTable);
}

}  // namespace vanisk
