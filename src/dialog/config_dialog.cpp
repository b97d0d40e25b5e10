/*
 * Edits one filter instance in place through its dialog: a changed control is written straight
 * into the record, and the host's preview is then asked to refresh or restart, as the setting's
 * table row says. Rows of kSettingRows tie a control id to a field, so number boxes need no code
 * of their own, while sliders, side buttons, the debug check box and the bitmap choice have
 * handlers. initDialog() fills the controls from the record; after that command() and scroll()
 * take the events. Writing a number box from code runs command() for it again, so code that
 * changes several settings stores all values before it writes the first box. Cancel only ends the
 * dialog with another result and undoes no edit here.
 */
#include "dialog/config_dialog.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "bitmaps/bitmap_set.h"
#include "bitmaps/name_position.h"
#include "dialog/dialog_ids.h"
#include "abi/host_records.h"
#include "filter/host_paths.h"
#include "filter/module_defaults.h"
#include "filter/settings_table.h"

namespace vanisk {

namespace ids = dialog_ids;
using platform::DialogControls;

namespace {

// The host may hand no preview (a configuration without a clip): then the
// settings still change, there is just nothing to show them on.
void previewRefresh(FilterInstance& instance) {
    if (instance.previewInterface != nullptr) instance.previewInterface->previewRefresh();
}

// Settings the start callback reads take effect only through a restart.
void previewRestart(FilterInstance& instance) {
    if (instance.previewInterface == nullptr) return;
    instance.previewInterface->previewStop();
    instance.previewInterface->previewRestart();
}

// The number box `id`'s row of the settings table, or null.
const SettingRow* numberBoxRow(int id) {
    // A linear search by control id; command() also uses the null result to learn that an id is
    // not a number box.
    for (const SettingRow& row : kSettingRows) {
        if (row.dialog.kind == ControlKind::NumberBox && row.dialog.control == id) return &row;
    }
    return nullptr;
}

// Writes a box: the value shows as its unsigned 32-bit view. The write runs
// the box's response, which stores the value again and asks the preview.
void showNumberBox(DialogControls& controls, const FilterInstance& instance, const SettingRow& row) {
    // A stored -1 appears as 4294967295, and numberBoxChanged() puts the same 32 bits back, so
    // showing a value does not alter it.
    controls.setNumber(row.dialog.control, settingBits(instance, row));
}

// Takes one reset group by exact match: ZeroAndDefaults does not include the rows marked Defaults,
// so restoreDefaults() calls this twice.
void showNumberBoxes(DialogControls& controls, const FilterInstance& instance, ResetButton reset) {
    for (const SettingRow& row : kSettingRows) {
        if (row.dialog.kind == ControlKind::NumberBox && row.dialog.reset == reset) {
            showNumberBox(controls, instance, row);
        }
    }
}

// An effect other than Restart or Refresh leaves the preview alone.
void askPreview(FilterInstance& instance, PreviewEffect effect) {
    if (effect == PreviewEffect::Restart) {
        previewRestart(instance);
    } else if (effect == PreviewEffect::Refresh) {
        previewRefresh(instance);
    }
}

void showSigned(DialogControls& controls, int id, int32_t value) {
    // The longest value, -2147483648, takes 11 characters and a terminator, 12 of the 16 bytes.
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    controls.setText(id, text);
}

void showColour(DialogControls& controls, int id, const RgbColour& colour) {
    // Three numbers of 11 characters, four punctuation marks and the terminator come to 38 bytes,
    // which fits.
    char text[48];
    std::snprintf(text, sizeof text, "(%d,%d,%d)", colour.red, colour.green, colour.blue);
    controls.setText(id, text);
}

// Callers pass false exactly when the strength is kMaxAlpha, where there is nothing to rebuild and
// the boxes would have no effect.
void showInterpolationBoxes(DialogControls& controls, bool enabled) {
    for (const int id : ids::kInterpolationBoxes) controls.showEnabled(id, enabled);
}

// The black and white key texts and the White Level box follow the correction mode.
void showCorrectionKeys(DialogControls& controls, const FilterInstance& instance) {
    switch (instance.correctionMode) {
        case kCorrectionNone:
            controls.setText(ids::kBlackKeyText, "N/A");
            controls.setText(ids::kWhiteKeyText, "N/A");
            controls.showEnabled(ids::kWhiteLevel, false);
            break;
        case kCorrectionBlackAndWhiteLevel:
            showColour(controls, ids::kBlackKeyText, instance.blackKey);
            // The doubled backslash is a single character on screen, so with the slash it draws a
            // small arrow pointing down.
            controls.setText(ids::kWhiteKeyText, "Enter \\/");
            controls.showEnabled(ids::kWhiteLevel, true);
            break;
        // Any other mode value lands here too and shows both keys.
        default:
            showColour(controls, ids::kBlackKeyText, instance.blackKey);
            showColour(controls, ids::kWhiteKeyText, instance.whiteKey);
            controls.showEnabled(ids::kWhiteLevel, false);
            break;
    }
}

void showInterpolationKey(DialogControls& controls, const FilterInstance& instance) {
    switch (instance.interpMaskKind) {
        case kMaskBitmap: showColour(controls, ids::kInterpKeyText, instance.interpKey); break;
        case kMaskBlackBitmap: controls.setText(ids::kInterpKeyText, "<- Using Black"); break;
        case kMaskExperimental: controls.setText(ids::kInterpKeyText, "Experimental"); break;
        // 0, and any kind only a script line can produce: there is no mask to show.
        default: controls.setText(ids::kInterpKeyText, "N/A"); break;
    }
}

// Maps a side to its radio button. 0 stands for a value without a button, which initDialog()
// answers by checking none; selectSide() uses the same mapping backwards.
int sideButton(int32_t side) {
    switch (side) {
        case kSideNone: return ids::kSideNone;
        case kSideNorth: return ids::kSideNorth;
        case kSideEast: return ids::kSideEast;
        case kSideSouth: return ids::kSideSouth;
        case kSideWest: return ids::kSideWest;
        default: return 0;
    }
}

// Must name every button sideButton() can return: selectSide() clears only these, so one left out
// would stay checked beside the new choice.
constexpr int kSideButtons[] = {ids::kSideNone, ids::kSideNorth, ids::kSideEast, ids::kSideSouth, ids::kSideWest};

// The controls' rows: each control's id and what the preview must do when it
// changes come from there.
constexpr const SettingRow& kXRow = settingRow(&FilterInstance::logoX);
constexpr const SettingRow& kYRow = settingRow(&FilterInstance::logoY);
constexpr const SettingRow& kAlphaRow = settingRow(&FilterInstance::alpha);
constexpr const SettingRow& kSideRow = settingRow(&FilterInstance::side);
// A compile-time reference, as is kPathRow, which lets command() use the row's control id as a
// case label.
constexpr const SettingRow& kDebugRow = settingRow(&FilterInstance::debugOutput);
constexpr const SettingRow& kPathRow = pathRow();

// Strength 255 corrects and rebuilds nothing.
constexpr int32_t kMaxAlpha = static_cast<int32_t>(kAlphaRow.maximum);

// A slider, the text beside it that shows its value, and its range from 0.
struct SliderPlace {
    // Refers to the table's own row, so scroll() can recognise the strength slider by comparing
    // addresses.
    const SettingRow& row;
    int text;
    // Also the limit for the step buttons and for a position read from a bitmap's name.
    int32_t maximum;
};
// In the order the dialog's start sets them up.
constexpr SliderPlace kSliders[] = {
    {kXRow, ids::kXText, ids::kMaxLogoX},
    {kYRow, ids::kYText, ids::kMaxLogoY},
    {kAlphaRow, ids::kAlphaText, kMaxAlpha},
};
// The handlers rely on these kinds, for instance when they reach a slider's value through
// signedField; a changed table row stops the build here.
static_assert(kXRow.dialog.kind == ControlKind::Slider && kYRow.dialog.kind == ControlKind::Slider &&
              kAlphaRow.dialog.kind == ControlKind::Slider && kSideRow.dialog.kind == ControlKind::SideButtons &&
              kDebugRow.dialog.kind == ControlKind::CheckBox && kPathRow.dialog.kind == ControlKind::FileChoice);

// Null for a control that is no slider. scroll() checks for that; the other callers pass only rows
// listed in kSliders and dereference the result directly.
const SliderPlace* sliderOf(int control) {
    for (const SliderPlace& slider : kSliders) {
        if (slider.row.dialog.control == control) return &slider;
    }
    return nullptr;
}

// Brings a value into 0 to maximum: with a maximum of 255, -5 gives 0 and 300 gives 255.
int32_t limited(int32_t value, int32_t maximum) { return value < 0 ? 0 : value > maximum ? maximum : value; }

// Moves the slider and its text together but leaves the record alone; the caller stores the value.
void showPosition(DialogControls& controls, const SliderPlace& slider, int32_t value) {
    controls.setSliderPosition(slider.row.dialog.control, value);
    showSigned(controls, slider.text, value);
}

}  // namespace

bool ConfigDialog::initDialog(DialogControls& controls) {
    controls.setChecked(kDebugRow.dialog.control, instance_.debugOutput != 0);
    controls.setText(ids::kBitmapPath, instance_.bitmapPath);

    for (const SliderPlace& slider : kSliders) {
        // The range goes in before the position, so that the position is set on the scale it
        // belongs to.
        controls.setSliderRange(slider.row.dialog.control, 0, slider.maximum);
        showPosition(controls, slider, instance_.*slider.row.signedField);
    }

    // Fills the number boxes by startOrder, counting from 0 and stopping at the first number no
    // row has. The numbers must therefore run without gaps: with 0, 1 and 3 the last box would
    // stay unfilled. If two rows shared a number, only the later one in the table would be shown.
    for (int8_t order = 0;; ++order) {
        const SettingRow* next = nullptr;
        for (const SettingRow& row : kSettingRows) {
            if (row.dialog.kind == ControlKind::NumberBox && row.dialog.startOrder == order) next = &row;
        }
        if (next == nullptr) break;
        showNumberBox(controls, instance_, *next);
    }

    if (const int button = sideButton(instance_.side); button != 0) controls.setChecked(button, true);
    showCorrectionKeys(controls, instance_);
    showInterpolationKey(controls, instance_);
    // Only strength 255 needs a change here; otherwise the boxes keep the state the dialog opened
    // with.
    if (instance_.alpha == kMaxAlpha) showInterpolationBoxes(controls, false);
    if (instance_.previewInterface != nullptr) {
        instance_.previewInterface->previewBindButton(controls.controlWindow(ids::kShowPreview));
    }
    return true;
}

// Returns true for OK, Cancel and Help and false for everything else, so false does not mean that
// the event was ignored.
bool ConfigDialog::command(DialogControls& controls, int controlId) {
    if (numberBoxRow(controlId) != nullptr) {
        numberBoxChanged(controls, controlId);
        return false;
    }
    switch (controlId) {
        case ids::kOk: controls.endDialog(0); return true;
        case ids::kCancel: controls.endDialog(1); return true;
        case ids::kHelp: openHelp(controls); return true;
        case ids::kShowPreview:
            if (instance_.previewInterface != nullptr) instance_.previewInterface->previewToggle(controls.dialogWindow());
            return false;
        case kDebugRow.dialog.control:
            instance_.debugOutput = controls.isChecked(kDebugRow.dialog.control) ? 1 : 0;
            askPreview(instance_, kDebugRow.dialog.preview);
            return false;
        case ids::kYMinus:
        case ids::kYPlus:
        case ids::kXMinus:
        case ids::kXPlus: stepPosition(controls, controlId); return false;
        case ids::kSideNone:
        case ids::kSideNorth:
        case ids::kSideEast:
        case ids::kSideSouth:
        case ids::kSideWest: selectSide(controls, controlId); return false;
        case kPathRow.dialog.control: chooseBitmap(controls); return false;
        case ids::kZero: zeroBlurs(controls); return false;
        case ids::kDefaults: restoreDefaults(controls); return false;
        default: return false;
    }
}

bool ConfigDialog::scroll(DialogControls& controls, int controlId) {
    const SliderPlace* slider = sliderOf(controlId);
    if (slider == nullptr) return false;
    int32_t& value = instance_.*slider->row.signedField;
    const int position = controls.sliderPosition(controlId);
    // A scroll event without movement must not bother the preview.
    if (position == value) return false;
    const bool alpha = &slider->row == &kAlphaRow;
    // Tested before the new value is stored, since it needs the old one. Going from 255 to 200
    // enables the boxes, 200 to 180 leaves them as they are, and 180 to 255 disables them below.
    if (alpha && value == kMaxAlpha) showInterpolationBoxes(controls, true);
    value = position;
    showSigned(controls, slider->text, position);
    if (alpha && position == kMaxAlpha) showInterpolationBoxes(controls, false);
    askPreview(instance_, slider->row.dialog.preview);
    return false;
}

// The id must belong to a number box, which command() has checked. It also runs when code writes
// the box, and then stores the value that is already there.
void ConfigDialog::numberBoxChanged(DialogControls& controls, int controlId) {
    const SettingRow& row = *numberBoxRow(controlId);
    setSettingBits(instance_, row, controls.readNumber(controlId));
    askPreview(instance_, row.dialog.preview);
}

void ConfigDialog::stepPosition(DialogControls& controls, int controlId) {
    const bool vertical = controlId == ids::kYMinus || controlId == ids::kYPlus;
    const bool up = controlId == ids::kYPlus || controlId == ids::kXPlus;
    const SliderPlace& slider = *sliderOf((vertical ? kYRow : kXRow).dialog.control);
    int32_t& position = instance_.*slider.row.signedField;
    // A value beyond a limit (from the defaults file or a script line) is only
    // ever stepped back toward the range.
    if (up ? position >= slider.maximum : position <= 0) return;
    // With a value of -3, minus does nothing and plus gives -2; five above the maximum, plus does
    // nothing and minus gives four above.
    position += up ? 1 : -1;
    showPosition(controls, slider, position);
    askPreview(instance_, slider.row.dialog.preview);
}

void ConfigDialog::selectSide(DialogControls& controls, int controlId) {
    // Each radio button is a group of its own, so the dialog clears the others.
    for (const int button : kSideButtons) controls.setChecked(button, button == controlId);
    // Finds the side by trying each value, which relies on the five side constants being
    // consecutive from kSideNone to kSideWest.
    for (int32_t side = kSideNone; side <= kSideWest; ++side) {
        if (sideButton(side) == controlId) instance_.*kSideRow.signedField = side;
    }
    askPreview(instance_, kSideRow.dialog.preview);
}

void ConfigDialog::chooseBitmap(DialogControls& controls) {
    char chosen[kBitmapPathSize] = {};
    // A cancelled or empty choice returns before anything in the record has changed.
    if (!controls.chooseBitmapFile(chosen, sizeof chosen) || chosen[0] == '\0') return;
    chosen[kBitmapPathSize - 1] = '\0';
    // The copy takes the size of the field, so bitmapPath must not be larger than the local
    // buffer.
    std::memcpy(instance_.bitmapPath, chosen, sizeof instance_.bitmapPath);
    controls.setText(ids::kBitmapPath, instance_.bitmapPath);

    // Loaded only for what it derives: the record owns no block outside start
    // and end. The result is not examined; the texts show what the load left.
    probeBitmapSet(instance_);

    int32_t position = 0;
    const std::pair<const char*, const SettingRow*> namedPositions[] = {{"_x_", &kXRow}, {"_y_", &kYRow}};
    for (const auto& [mark, row] : namedPositions) {
        const SliderPlace& slider = *sliderOf(row->dialog.control);
        // A name without the mark leaves that coordinate as it was.
        if (!readNamePosition(instance_.bitmapPath, mark, position)) continue;
        instance_.*slider.row.signedField = limited(position, slider.maximum);
        showPosition(controls, slider, instance_.*slider.row.signedField);
    }
    showCorrectionKeys(controls, instance_);

    // Replaces the strength set so far. It comes after the probe, so the proposal works on the
    // record as the load left it.
    instance_.alpha = proposedAlpha(instance_, moduleDefaults.alphaTolerance, moduleDefaults.alphaMinimum);
    // The old strength is already overwritten, so the slider's position stands in for it.
    if (instance_.alpha != controls.sliderPosition(kAlphaRow.dialog.control)) {
        showPosition(controls, *sliderOf(kAlphaRow.dialog.control), instance_.alpha);
    }
    showInterpolationBoxes(controls, instance_.alpha != kMaxAlpha);
    showInterpolationKey(controls, instance_);
    // Asked once, after path, position and strength are all stored, so the preview sees them
    // together.
    askPreview(instance_, kPathRow.dialog.preview);
}

void ConfigDialog::zeroBlurs(DialogControls& controls) {
    for (const SettingRow& row : kSettingRows) {
        // All values are zeroed before any box is written: each write may ask the preview, which
        // would otherwise see a mix of old and new values.
        if (row.dialog.reset == ResetButton::ZeroAndDefaults) setSettingBits(instance_, row, 0);
    }
    showNumberBoxes(controls, instance_, ResetButton::ZeroAndDefaults);
    previewRestart(instance_);
}

void ConfigDialog::restoreDefaults(DialogControls& controls) {
    // Every value first: a box write may restart the preview, which must
    // see all of them.
    for (const SettingRow& row : kSettingRows) {
        // Covers both reset groups in one pass; rows that no reset button touches keep their
        // values.
        if (row.dialog.reset != ResetButton::None) {
            setSettingBits(instance_, row, static_cast<uint32_t>(moduleDefaults.*row.defaultEntry));
        }
    }
    // The boxes Zero writes come first, then the thresholds and feather.
    showNumberBoxes(controls, instance_, ResetButton::ZeroAndDefaults);
    showNumberBoxes(controls, instance_, ResetButton::Defaults);
    previewRestart(instance_);
}

void ConfigDialog::openHelp(DialogControls& controls) {
    char path[kBitmapPathSize];
    // If the path cannot be composed, no document opens and no message appears.
    if (composeHostPath(path, sizeof path, "plugins/vanisk/Vanisk.html")) controls.openDocument(path);
}

}  // namespace vanisk
