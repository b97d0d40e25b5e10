// The filter's settings, one row each: where a setting lives in the record,
// its defaults-file key and built-in value, what the command line accepts,
// its place in the Config line and its control in the dialog.
//
// The built-in defaults, the defaults-file reader, init, the script line, the
// command-line options with their help, the dialog's number boxes, Zero and
// Defaults, and the settings the tuning searches all loop over this table, so
// a new setting is one new row (plus its record field, its ModuleDefaults
// entry when it has a key, its control in the .rc and the stage that reads
// it).
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>

#include "dialog/dialog_ids.h"
#include "filter/filter_instance.h"
#include "filter/module_defaults.h"

namespace vanisk {

// Where a setting travels in the Config line: the index of its argument
// (0 is the path, 1 .. 14 the integers) and its bits inside it. The three
// thresholds and the three blurs share an argument, a byte each.
struct LinePlace {
    int8_t argument;  // kNotInLine: not saved with the script
    uint8_t shift;
    uint8_t bits;  // 32: the whole argument
};

constexpr int8_t kNotInLine = -1;
constexpr LinePlace wholeArgument(int8_t argument) { return LinePlace{argument, 0, 32}; }
constexpr LinePlace packedByte(int8_t argument, uint8_t shift) { return LinePlace{argument, shift, 8}; }
constexpr LinePlace notInLine() { return LinePlace{kNotInLine, 0, 0}; }

// What the host's preview must do when the dialog changes a setting: the
// run callback reads a setting afresh on every frame, so a redraw shows it;
// one the start callback uses needs a stop and a restart.
enum class PreviewEffect : uint8_t { None, Refresh, Restart };

enum class ControlKind : uint8_t { None, NumberBox, Slider, CheckBox, SideButtons, FileChoice };

// Which of the dialog's reset buttons give the setting back.
enum class ResetButton : uint8_t {
    None,
    Defaults,         // "Defaults" restores it from moduleDefaults
    ZeroAndDefaults,  // "Zero" clears it as well
};

struct DialogPlace {
    ControlKind kind;
    int control;  // the control's id; 0 for the five side buttons
    PreviewEffect preview;
    // Number boxes: the place among the dialog start's box writes. Every
    // write runs the box's response and its preview call, so the order the
    // editor has always used shows to the host and is kept.
    int8_t startOrder;
    ResetButton reset;
};

constexpr DialogPlace noControl() { return DialogPlace{ControlKind::None, 0, PreviewEffect::None, -1, ResetButton::None}; }
constexpr DialogPlace numberBox(int control, PreviewEffect preview, int8_t startOrder,
                                ResetButton reset = ResetButton::None) {
    return DialogPlace{ControlKind::NumberBox, control, preview, startOrder, reset};
}
constexpr DialogPlace control(ControlKind kind, int id, PreviewEffect preview) {
    return DialogPlace{kind, id, preview, -1, ResetButton::None};
}

// How the tuning searches a setting: its place among the searched settings
// (the order of their flags text and of the moves tried), the range searched
// (from 0), the pattern search's first and last steps, and whether the
// setting acts only on the pixels the filter rebuilds, so that it is inert
// at strength 255, where nothing is rebuilt.
struct TunePlace {
    int8_t order;  // -1: not searched
    int32_t maximum;
    int32_t firstStep;
    int32_t lastStep;
    bool rebuildOnly;
};

constexpr TunePlace notTuned() { return TunePlace{-1, 0, 0, 0, false}; }
constexpr TunePlace tuned(int8_t order, int32_t maximum, int32_t firstStep, int32_t lastStep, bool rebuildOnly = true) {
    return TunePlace{order, maximum, firstStep, lastStep, rebuildOnly};
}

struct SettingRow {
    const char* name;  // the record field, or the ModuleDefaults entry of a row without one
    // The record field, through whichever of the two matches its type; both
    // null for the path (bitmapPath, handled as text) and for the two
    // defaults only the dialog's alpha proposal reads.
    int32_t FilterInstance::*signedField = nullptr;
    uint32_t FilterInstance::*unsignedField = nullptr;
    bool isPath = false;

    // The defaults-file key and its entry; without a key, init sets builtIn.
    const char* defaultsKey = nullptr;
    int32_t ModuleDefaults::*defaultEntry = nullptr;
    int32_t builtIn = 0;

    // The command-line option; null when the command line has none. Values
    // outside minimum .. maximum are refused there (the dialog, the defaults
    // file and a script line store them unchecked).
    const char* flag = nullptr;
    const char* valueName = "N";
    int64_t minimum = 0;
    int64_t maximum = 0;
    // The option's line in --help; null: listed on the line of the row
    // before. A '\n' continues the text on the next line.
    const char* help = nullptr;

    LinePlace line = notInLine();
    DialogPlace dialog = noControl();
    TunePlace tune = notTuned();
};

namespace setting_ranges {
constexpr int64_t kSigned32Min = INT32_MIN;
constexpr int64_t kSigned32Max = INT32_MAX;
constexpr int64_t kUnsigned32Max = UINT32_MAX;
constexpr int64_t kByteMax = 255;
// The noise generator scales the level by a 21-bit random number in 32 bits.
constexpr int64_t kNoiseMax = (int64_t{1} << 30) - 1;
}  // namespace setting_ranges

namespace settings_detail {
using namespace setting_ranges;
using I = FilterInstance;
using D = ModuleDefaults;
namespace ids = dialog_ids;
constexpr PreviewEffect kRefresh = PreviewEffect::Refresh;
constexpr PreviewEffect kRestart = PreviewEffect::Restart;

// In the order of --help.
inline constexpr SettingRow kSettingRows[] = {
    {.name = "bitmapPath", .isPath = true, .flag = "--logo", .valueName = "PATH",
     .help = "the bitmap set, named by its black (…0.bmp) or mask (…2.bmp, …3.bmp) file;\n"
             "a name with _x_N or _y_N also sets the position",
     .line = wholeArgument(0), .dialog = control(ControlKind::FileChoice, ids::kBrowse, kRestart)},
    {.name = "logoX", .signedField = &I::logoX, .defaultsKey = "DEFAULT_X", .defaultEntry = &D::x, .builtIn = 0,
     .flag = "--x", .minimum = kSigned32Min, .maximum = kSigned32Max,
     .help = "the logo rectangle's left column and top row",
     .line = wholeArgument(3), .dialog = control(ControlKind::Slider, ids::kXSlider, kRefresh)},
    {.name = "logoY", .signedField = &I::logoY, .defaultsKey = "DEFAULT_Y", .defaultEntry = &D::y, .builtIn = 0,
     .flag = "--y", .minimum = kSigned32Min, .maximum = kSigned32Max,
     .line = wholeArgument(4), .dialog = control(ControlKind::Slider, ids::kYSlider, kRefresh)},
    {.name = "alpha", .signedField = &I::alpha, .defaultsKey = "DEFAULT_ALPHA", .defaultEntry = &D::alpha,
     .builtIn = 0, .flag = "--alpha", .minimum = 0, .maximum = kByteMax,
     .help = "0 all interpolation .. 255 no interpolation",
     .line = wholeArgument(9), .dialog = control(ControlKind::Slider, ids::kAlphaSlider, kRefresh),
     .tune = tuned(0, kByteMax, 32, 8, false)},
    {.name = "startFrame", .unsignedField = &I::startFrame, .defaultsKey = "DEFAULT_START", .defaultEntry = &D::start,
     .builtIn = 0, .flag = "--start", .minimum = 0, .maximum = kUnsigned32Max,
     .help = "frame window (end 0: no end)",
     .line = wholeArgument(5), .dialog = numberBox(ids::kStartFrame, kRefresh, 1)},
    {.name = "endFrame", .unsignedField = &I::endFrame, .defaultsKey = "DEFAULT_END", .defaultEntry = &D::end,
     .builtIn = 0, .flag = "--end", .minimum = 0, .maximum = kUnsigned32Max,
     .line = wholeArgument(6), .dialog = numberBox(ids::kEndFrame, kRefresh, 2)},
    {.name = "fadeIn", .unsignedField = &I::fadeIn, .defaultsKey = "DEFAULT_FADEIN", .defaultEntry = &D::fadeIn,
     .builtIn = 0, .flag = "--fade-in", .minimum = 0, .maximum = kUnsigned32Max,
     .help = "frames fully interpolated after start / before end",
     .line = wholeArgument(7), .dialog = numberBox(ids::kFadeIn, kRefresh, 3)},
    {.name = "fadeOut", .unsignedField = &I::fadeOut, .defaultsKey = "DEFAULT_FADEOUT", .defaultEntry = &D::fadeOut,
     .builtIn = 0, .flag = "--fade-out", .minimum = 0, .maximum = kUnsigned32Max,
     .line = wholeArgument(8), .dialog = numberBox(ids::kFadeOut, kRefresh, 0)},
    {.name = "t1", .signedField = &I::t1, .defaultsKey = "DEFAULT_T1", .defaultEntry = &D::t1, .builtIn = 10,
     .flag = "--t1", .minimum = 0, .maximum = kByteMax, .help = "thresholds of the three passes (0..255)",
     .line = packedByte(10, 16), .dialog = numberBox(ids::kThreshold1, kRefresh, 5, ResetButton::Defaults),
     .tune = tuned(5, kByteMax, 16, 4)},
    {.name = "t2", .signedField = &I::t2, .defaultsKey = "DEFAULT_T2", .defaultEntry = &D::t2, .builtIn = 25,
     .flag = "--t2", .minimum = 0, .maximum = kByteMax,
     .line = packedByte(10, 8), .dialog = numberBox(ids::kThreshold2, kRefresh, 6, ResetButton::Defaults),
     .tune = tuned(6, kByteMax, 16, 4)},
    {.name = "t3", .signedField = &I::t3, .defaultsKey = "DEFAULT_T3", .defaultEntry = &D::t3, .builtIn = 40,
     .flag = "--t3", .minimum = 0, .maximum = kByteMax,
     .line = packedByte(10, 0), .dialog = numberBox(ids::kThreshold3, kRefresh, 7, ResetButton::Defaults),
     .tune = tuned(7, kByteMax, 16, 4)},
    {.name = "b2", .signedField = &I::b2, .defaultsKey = "DEFAULT_B2", .defaultEntry = &D::b2, .builtIn = 5,
     .flag = "--b2", .minimum = 0, .maximum = kByteMax,
     .help = "blur budgets: passes 1 and 2, pass 3, whole bitmap (0..255)",
     .line = packedByte(11, 16), .dialog = numberBox(ids::kBlur2, kRefresh, 8, ResetButton::ZeroAndDefaults),
     .tune = tuned(2, kByteMax, 8, 2)},
    {.name = "b3", .signedField = &I::b3, .defaultsKey = "DEFAULT_B3", .defaultEntry = &D::b3, .builtIn = 20,
     .flag = "--b3", .minimum = 0, .maximum = kByteMax,
     .line = packedByte(11, 8), .dialog = numberBox(ids::kBlur3, kRefresh, 9, ResetButton::ZeroAndDefaults),
     .tune = tuned(3, kByteMax, 16, 4)},
    {.name = "bb", .signedField = &I::bb, .defaultsKey = "DEFAULT_BB", .defaultEntry = &D::bb, .builtIn = 10,
     .flag = "--bb", .minimum = 0, .maximum = kByteMax,
     .line = packedByte(11, 0), .dialog = numberBox(ids::kBitmapBlur, kRestart, 10, ResetButton::ZeroAndDefaults),
     .tune = tuned(1, kByteMax, 8, 1, false)},
    {.name = "sceneChange", .signedField = &I::sceneChange, .defaultsKey = "DEFAULT_SCENE", .defaultEntry = &D::scene,
     .builtIn = 10, .flag = "--scene", .minimum = kSigned32Min, .maximum = kSigned32Max,
     .help = "percentage of edge pixels that must change for a new scene",
     .line = wholeArgument(14), .dialog = numberBox(ids::kSceneChange, kRefresh, 4),
     // Above 100 no frame can count as a scene change, so the search ends there.
     .tune = tuned(4, 100, 16, 4)},
    {.name = "whiteLevel", .signedField = &I::whiteLevel, .defaultsKey = "DEFAULT_WHITE", .defaultEntry = &D::white,
     .builtIn = 230, .flag = "--white", .minimum = kSigned32Min, .maximum = kSigned32Max,
     .help = "white level of the correction from the black bitmap alone",
     .line = wholeArgument(12), .dialog = numberBox(ids::kWhiteLevel, kRestart, 11)},
    {.name = "side", .signedField = &I::side, .defaultsKey = "DEFAULT_SIDE", .defaultEntry = &D::side, .builtIn = 0,
     .flag = "--side", .minimum = kSideNone, .maximum = kSideWest,
     .help = "0 none, 1 N, 2 E, 3 S, 4 W: border line rebuilt as a gradient",
     .line = wholeArgument(13), .dialog = control(ControlKind::SideButtons, 0, kRefresh)},
    {.name = "feather", .signedField = &I::feather, .defaultsKey = "DEFAULT_FEATHER", .defaultEntry = &D::feather,
     .builtIn = 8, .flag = "--feather", .minimum = 0, .maximum = kSigned32Max,
     .help = "width of the band where the bitmap blur fades out",
     .dialog = numberBox(ids::kFeather, kRestart, 12, ResetButton::Defaults)},
    {.name = "noiseLevel", .signedField = &I::noiseLevel, .defaultsKey = "DEFAULT_NOISE_L",
     .defaultEntry = &D::noiseLevel, .builtIn = 2, .flag = "--noise", .minimum = 0, .maximum = kNoiseMax,
     .help = "amplitude of the added noise", .dialog = numberBox(ids::kNoiseLevel, kRefresh, 13)},
    // Not the user's to choose on the command line: the run keeps its own trace (--trace).
    {.name = "debugOutput", .signedField = &I::debugOutput,
     .dialog = control(ControlKind::CheckBox, ids::kDebugOutput, kRefresh)},
    // Derived by every bitmap load; the line carries them until the next start derives them again.
    {.name = "correctionMode", .signedField = &I::correctionMode, .line = wholeArgument(1)},
    {.name = "interpMaskKind", .signedField = &I::interpMaskKind, .line = wholeArgument(2)},
    // Only the dialog's alpha proposal after a file choice reads these two.
    {.name = "alphaMinimum", .defaultsKey = "DEFAULT_ALPHA_M", .defaultEntry = &D::alphaMinimum, .builtIn = 150},
    {.name = "alphaTolerance", .defaultsKey = "DEFAULT_ALPHA_T", .defaultEntry = &D::alphaTolerance, .builtIn = 80},
};
}  // namespace settings_detail

using settings_detail::kSettingRows;

// The row of a record field; the table names every field it is asked for.
consteval const SettingRow& settingRow(int32_t FilterInstance::*field) {
    for (const SettingRow& row : kSettingRows) {
        if (row.signedField == field) return row;
    }
    throw "not a setting";  // a compile error: the table has no row for the field
}
consteval const SettingRow& settingRow(uint32_t FilterInstance::*field) {
    for (const SettingRow& row : kSettingRows) {
        if (row.unsignedField == field) return row;
    }
    throw "not a setting";
}

// The command-line option of a setting, and of the bitmap path, for hosts
// that pass settings on as options.
consteval const char* optionOf(int32_t FilterInstance::*field) { return settingRow(field).flag; }
consteval const char* optionOf(uint32_t FilterInstance::*field) { return settingRow(field).flag; }
consteval const SettingRow& pathRow() {
    for (const SettingRow& row : kSettingRows) {
        if (row.isPath) return row;
    }
    throw "no path";
}
consteval const char* pathOption() { return pathRow().flag; }

constexpr bool hasField(const SettingRow& row) { return row.signedField != nullptr || row.unsignedField != nullptr; }

// The setting's 32 bits as the record holds them. The line writes them
// signed and the dialog's boxes unsigned; both are views of the same bits.
inline uint32_t settingBits(const FilterInstance& instance, const SettingRow& row) {
    return row.unsignedField != nullptr ? instance.*row.unsignedField
                                        : static_cast<uint32_t>(instance.*row.signedField);
}
inline void setSettingBits(FilterInstance& instance, const SettingRow& row, uint32_t bits) {
    if (row.unsignedField != nullptr) {
        instance.*row.unsignedField = bits;
    } else {
        instance.*row.signedField = static_cast<int32_t>(bits);
    }
}

// The value a setting takes in its Config argument, and the argument with the
// setting's value put in (other settings packed beside it keep theirs).
constexpr uint32_t lineMask(const LinePlace& place) {
    return place.bits >= 32 ? 0xffffffffu : (uint32_t{1} << place.bits) - 1;
}
constexpr uint32_t valueFromArgument(int32_t argument, const LinePlace& place) {
    return (static_cast<uint32_t>(argument) >> place.shift) & lineMask(place);
}
constexpr int32_t argumentWithValue(int32_t argument, const LinePlace& place, uint32_t value) {
    const uint32_t mask = lineMask(place) << place.shift;
    return static_cast<int32_t>((static_cast<uint32_t>(argument) & ~mask) | ((value << place.shift) & mask));
}

// The number of Config arguments: the path and the integers after it.
constexpr int configArgumentCount() {
    int count = 0;
    for (const SettingRow& row : kSettingRows) {
        if (row.line.argument + 1 > count) count = row.line.argument + 1;
    }
    return count;
}

// The built-in values of the defaults table.
constexpr ModuleDefaults builtInDefaults() {
    ModuleDefaults table{};
    for (const SettingRow& row : kSettingRows) {
        if (row.defaultEntry != nullptr) table.*row.defaultEntry = row.builtIn;
    }
    return table;
}

// Checks that the table is whole: every ModuleDefaults entry has exactly one
// key, every Config argument is filled, no box or start order is used twice.
constexpr bool settingsTableIsConsistent() {
    constexpr std::size_t kEntries = sizeof(ModuleDefaults) / sizeof(int32_t);
    std::size_t keyed = 0;
    int boxes = 0;
    for (const SettingRow& row : kSettingRows) boxes += row.dialog.kind == ControlKind::NumberBox ? 1 : 0;
    for (const SettingRow& row : kSettingRows) {
        if (row.dialog.startOrder >= boxes) return false;  // the start writes orders 0 .. boxes - 1
        if ((row.defaultsKey == nullptr) != (row.defaultEntry == nullptr)) return false;
        if (row.defaultEntry != nullptr) ++keyed;
        if (row.isPath != (row.line.argument == 0)) return false;
        if (row.dialog.reset != ResetButton::None && row.defaultEntry == nullptr) return false;
        if (row.dialog.kind == ControlKind::NumberBox && (row.dialog.startOrder < 0 || !hasField(row))) return false;
        for (const SettingRow& other : kSettingRows) {
            if (&other == &row) continue;
            if (row.defaultEntry != nullptr && other.defaultEntry == row.defaultEntry) return false;
            if (row.dialog.control != 0 && other.dialog.control == row.dialog.control) return false;
            if (row.dialog.startOrder >= 0 && other.dialog.startOrder == row.dialog.startOrder) return false;
            if (row.line.argument > 0 && other.line.argument == row.line.argument &&
                (lineMask(row.line) << row.line.shift & lineMask(other.line) << other.line.shift) != 0) {
                return false;
            }
        }
    }
    // An option without help shares the line of the option before it.
    for (std::size_t i = 0; i < std::size(kSettingRows); ++i) {
        const SettingRow& row = kSettingRows[i];
        if (row.flag != nullptr && row.help == nullptr && (i == 0 || kSettingRows[i - 1].flag == nullptr)) return false;
    }
    // The searched settings take the places 0 .. n - 1 once each, inside
    // what the command line accepts.
    int searched = 0;
    for (const SettingRow& row : kSettingRows) searched += row.tune.order >= 0 ? 1 : 0;
    for (const SettingRow& row : kSettingRows) {
        if (row.tune.order < 0) continue;
        if (row.tune.order >= searched || row.signedField == nullptr || row.flag == nullptr) return false;
        if (row.minimum > 0 || row.tune.maximum > row.maximum) return false;
        if (row.tune.lastStep < 1 || row.tune.firstStep < row.tune.lastStep) return false;
        for (const SettingRow& other : kSettingRows) {
            if (&other != &row && other.tune.order == row.tune.order) return false;
        }
    }
    for (int argument = 0; argument < configArgumentCount(); ++argument) {
        bool used = false;
        for (const SettingRow& row : kSettingRows) used = used || row.line.argument == argument;
        if (!used) return false;
    }
    return keyed == kEntries;
}
static_assert(settingsTableIsConsistent(),
              "a defaults entry, a Config argument, a dialog control or a searched setting is missing or twice");

}  // namespace vanisk
