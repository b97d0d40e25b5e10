/*
 * Blends a logo into the frames of a crop and adds seeded Gaussian noise where the logo has
 * opacity. Noise strengths are worked out once, when the stream is built, and then applied frame
 * by frame in pixel order. The stream owns the number generator, whose state carries over between
 * frames, so the order of the frames decides which numbers they get.
 */
#include "tune/logo_paste.h"

#include "tune/portable_log.h"

#include <algorithm>
#include <cmath>

namespace vanisk::tune {

namespace {

int channelOf(uint32_t pixel, int channel) { return static_cast<int>((pixel >> (16 - 8 * channel)) & 0xffu); }

uint32_t withChannel(uint32_t pixel, int channel, int value) {
    const int shift = 16 - 8 * channel;
    return (pixel & ~(0xffu << shift)) | static_cast<uint32_t>(value) << shift;
}

// Clamping before rounding keeps the result within the 8 bits that withChannel writes without
// masking.
int roundedLevel(double value) { return static_cast<int>(std::lround(std::clamp(value, 0.0, 255.0))); }

}  // namespace

void pasteLogo(const LogoModel& logo, CropRun& crop) {
    const std::size_t pixels = crop.framePixels();
    for (int f = 0; f < crop.frameCount; ++f) {
        uint32_t* frame = crop.frame(f);
        for (std::size_t k = 0; k < pixels; ++k) {
            uint32_t pixel = frame[k];
            for (int c = 0; c < 3; ++c) {
                const double alpha = logo.opacity[k * 3 + static_cast<std::size_t>(c)];
                if (alpha <= 0) continue;
                const double x = channelOf(pixel, c);
                const double blended = (1 - alpha) * x + alpha * logo.colour[k * 3 + static_cast<std::size_t>(c)];
                pixel = withChannel(pixel, c, roundedLevel(blended));
            }
            frame[k] = pixel;
        }
    }
}

void addCodecNoise(const LogoModel& logo, const CodecNoise& noise, uint64_t seed, CropRun& crop) {
    CodecNoiseStream stream(logo, noise, seed);
    for (int f = 0; f < crop.frameCount; ++f) stream.addTo(crop.frame(f));
}

CodecNoiseStream::CodecNoiseStream(const LogoModel& logo, const CodecNoise& noise, uint64_t seed)
    : normal_(seed), strength_(logo.opacity.size(), 0.0) {
    // Entries come in red, green, blue triples, so k % 3 picks the channel's sigma.
    for (std::size_t k = 0; k < strength_.size(); ++k) {
        const double keep = 1.0 - logo.opacity[k];
        // σ = 2 with α = 0.5 gives 2 · √0.75 ≈ 1.73; α = 1 gives the full 2 and α = 0 gives none.
        strength_[k] = noise.sigma[k % 3] * std::sqrt(std::max(0.0, 1.0 - keep * keep));
    }
}

void CodecNoiseStream::addTo(uint32_t* frame) {
    const std::size_t pixels = strength_.size() / 3;
    for (std::size_t k = 0; k < pixels; ++k) {
        uint32_t pixel = frame[k];
        for (int c = 0; c < 3; ++c) {
            const double sigma = strength_[k * 3 + static_cast<std::size_t>(c)];
            // No number is drawn for a zero strength, so the opacity pattern also decides which
            // draw a channel receives.
            if (sigma <= 0) continue;
            pixel = withChannel(pixel, c, roundedLevel(channelOf(pixel, c) + sigma * normal_.next()));
        }
        frame[k] = pixel;
    }
}

uint64_t NormalNumbers::nextBits() {
    // splitmix64
    uint64_t z = (state_ += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

double NormalNumbers::next() {
    if (hasSpare_) {
        hasSpare_ = false;
        return spare_;
    }
    // Marsaglia's polar method: two numbers per accepted pair.
    for (;;) {
        // The top 53 bits scaled by 2^-52 run from 0 to just under 2, so u lies in [−1, 1).
        const double u = static_cast<double>(nextBits() >> 11) * 0x1.0p-52 - 1.0;
        const double v = static_cast<double>(nextBits() >> 11) * 0x1.0p-52 - 1.0;
        const double s = u * u + v * v;
        // Pairs outside the unit circle are rejected; s = 0 would put log(0) and a division by
        // zero into the factor.
        if (s <= 0 || s >= 1) continue;
        const double factor = std::sqrt(-2.0 * portableLog(s) / s);
        spare_ = v * factor;
        hasSpare_ = true;
        return u * factor;
    }
}

}  // namespace vanisk::tune
