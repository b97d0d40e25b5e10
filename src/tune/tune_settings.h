// The settings the tuning searches, as a plain record of ints, and the
// command-line text that carries them.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace vanisk::tune {

struct TuneSettings {
    int32_t alpha = 0;
    int32_t bb = 10;
    int32_t b2 = 5;
    int32_t b3 = 20;
    int32_t scene = 10;
    int32_t t1 = 10;
    int32_t t2 = 25;
    int32_t t3 = 40;

    friend bool operator==(const TuneSettings&, const TuneSettings&) = default;
};

// The filter's built-in defaults for these settings (the values a new
// instance starts with when no defaults file changes them).
constexpr TuneSettings kBuiltInSettings{};

// One searched setting: its option, its range, and where it lives.
struct TuneParameter {
    const char* option;  // "--alpha"
    int32_t TuneSettings::*field;
    int32_t minimum;
    int32_t maximum;
};

// Every searched setting, in the order the flags text lists them.
constexpr std::array<TuneParameter, 8> kTuneParameters{{
    {"--alpha", &TuneSettings::alpha, 0, 255},
    {"--bb", &TuneSettings::bb, 0, 255},
    {"--b2", &TuneSettings::b2, 0, 255},
    {"--b3", &TuneSettings::b3, 0, 255},
    // Above 100 no frame can count as a scene change, so 100 is the end.
    {"--scene", &TuneSettings::scene, 0, 100},
    {"--t1", &TuneSettings::t1, 0, 255},
    {"--t2", &TuneSettings::t2, 0, 255},
    {"--t3", &TuneSettings::t3, 0, 255},
}};

// "--alpha 255 --bb 0 --b2 5 --b3 20 --scene 10 --t1 10 --t2 25 --t3 40".
std::string settingsFlags(const TuneSettings& settings);

// The settings' options and values, for hosts that pass them on one by one.
std::array<std::pair<std::string, std::string>, kTuneParameters.size()> settingsOptions(const TuneSettings& settings);

// With strength 255 the filter rebuilds nothing, so the rebuilding settings
// cannot change a pixel: they are set to the built-in values, and settings
// that run alike compare equal.
TuneSettings withoutInertSettings(const TuneSettings& settings);

}  // namespace vanisk::tune
