// The logo pasted onto clean crops, c = (1 − α)·x + α·L, and the default
// stand-in for the source's compression: noise of the measured strength.
#pragma once

#include <cstdint>
#include <vector>

#include "tune/codec_noise.h"
#include "tune/crop_run.h"
#include "tune/logo_model.h"

namespace vanisk::tune {

// Blends the logo into every frame of a crop of the logo's size, rounding to
// the nearest level.
void pasteLogo(const LogoModel& logo, CropRun& crop);

// The real logo was burnt in before compression, a pasted one after: its
// pixels lack the codec's error, which colour correction amplifies by
// 1 / (1 − α). This adds what they lack: the background already carries
// (1 − α) of the codec's noise, so a channel gets Gaussian noise of
// σ·√(1 − (1 − α)²). Seeded, so the same seed gives the same frames.
void addCodecNoise(const LogoModel& logo, const CodecNoise& noise, uint64_t seed, CropRun& crop);

// A seeded generator of standard normal numbers, the same on every build.
class NormalNumbers {
public:
    explicit NormalNumbers(uint64_t seed) : state_(seed) {}
    double next();

private:
    uint64_t nextBits();
    uint64_t state_;
    double spare_ = 0;
    bool hasSpare_ = false;
};

// The same noise a frame at a time: frames handed in order get what one
// crop of them all would, for a reader that holds no more than a frame.
class CodecNoiseStream {
public:
    CodecNoiseStream(const LogoModel& logo, const CodecNoise& noise, uint64_t seed);
    // One frame of the logo's size.
    void addTo(uint32_t* frame);

private:
    NormalNumbers normal_;
    std::vector<double> strength_;  // per pixel and channel
};

}  // namespace vanisk::tune
