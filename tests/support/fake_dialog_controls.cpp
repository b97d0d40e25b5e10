/*
 * Keeps the state of a dialog's controls in maps keyed by control id, so that tests can play the
 * user without windows. click, type and drag store the new state first and then call the message
 * handler, which reads and changes the same maps through the overridden methods. Text the handler
 * sets comes back to it as a notification, while slider and check changes it makes do not. An id
 * with nothing stored reads as a default.
 */
#include "support/fake_dialog_controls.h"

#include <cstdio>
#include <cstring>

namespace vanisk::test {

namespace {

constexpr int kRadioButtons[] = {1030, 1031, 1032, 1033, 1034};
constexpr int kCheckBox = 1020;

bool isRadio(int id) {
    for (const int radio : kRadioButtons) {
        if (radio == id) return true;
    }
    return false;
}

}  // namespace

// The dialog itself uses id 0 and gets 0x10000, control 1020 gets 0x103FC; the offset keeps the
// handle for id 0 from being null.
WindowHandle fakeWindowOf(int id) { return reinterpret_cast<WindowHandle>(static_cast<std::uintptr_t>(0x10000 + id)); }

bool FakeDialogControls::click(int id) {
    // Automatic buttons change their own state before they notify.
    if (id == kCheckBox) checked_[id] = !checked_[id];
    // Selecting one radio button clears no other here; the rest keep their state until setChecked
    // changes them.
    if (isRadio(id)) checked_[id] = true;
    return handler_.command(*this, id);
}

// Both notifications see the new text, and only the second one's result is returned.
bool FakeDialogControls::type(int id, const std::string& text) {
    texts_[id] = text;
    // An edit box reports a change of its text twice: EN_UPDATE, then EN_CHANGE.
    handler_.command(*this, id);
    return handler_.command(*this, id);
}

void FakeDialogControls::drag(int id, int position) {
    const auto limits = range(id);
    // With a range of 0 to 10, a drag to 15 stores 10, and that is what the handler reads.
    positions_[id] = position < limits.first ? limits.first : position > limits.second ? limits.second : position;
    handler_.scroll(*this, id);
}

std::string FakeDialogControls::text(int id) const {
    const auto found = texts_.find(id);
    return found == texts_.end() ? "" : found->second;
}

int FakeDialogControls::position(int id) const {
    const auto found = positions_.find(id);
    return found == positions_.end() ? 0 : found->second;
}

std::pair<int, int> FakeDialogControls::range(int id) const {
    const auto found = ranges_.find(id);
    return found == ranges_.end() ? std::pair<int, int>{0, 100} : found->second;  // a trackbar's own default
}

bool FakeDialogControls::checked(int id) const {
    const auto found = checked_.find(id);
    return found != checked_.end() && found->second;
}

bool FakeDialogControls::shownEnabled(int id) const {
    const auto found = shownEnabled_.find(id);
    return found == shownEnabled_.end() || found->second;
}

// Runs the handler before returning, so a handler that sets the same box on every notification
// would recurse without end.
void FakeDialogControls::setNumber(int id, uint32_t value) { type(id, std::to_string(value)); }

uint32_t FakeDialogControls::readNumber(int id) {
    // GetDlgItemInt, unsigned: leading blanks, then digits only, within 32 bits.
    const std::string value = text(id);
    std::size_t at = 0;
    while (at < value.size() && value[at] == ' ') ++at;
    if (at == value.size()) return 0;
    uint64_t number = 0;
    for (; at < value.size(); ++at) {
        // A sign or a trailing blank voids the whole text: "42 " gives 0.
        if (value[at] < '0' || value[at] > '9') return 0;
        number = number * 10 + static_cast<uint64_t>(value[at] - '0');
        // Checked after each digit so that long input cannot wrap the 64-bit sum: 4294967295 is
        // accepted, 4294967296 gives 0.
        if (number > UINT32_MAX) return 0;
    }
    return static_cast<uint32_t>(number);
}

void FakeDialogControls::setText(int id, const char* text) { type(id, text); }

void FakeDialogControls::setSliderRange(int id, int minimum, int maximum) { ranges_[id] = {minimum, maximum}; }

void FakeDialogControls::setSliderPosition(int id, int position) {
    // A trackbar keeps its position inside its range.
    const auto limits = range(id);
    positions_[id] = position < limits.first ? limits.first : position > limits.second ? limits.second : position;
}

int FakeDialogControls::sliderPosition(int id) { return position(id); }

void FakeDialogControls::setChecked(int id, bool checked) { checked_[id] = checked; }

bool FakeDialogControls::isChecked(int id) { return checked(id); }

void FakeDialogControls::showEnabled(int id, bool enabled) { shownEnabled_[id] = enabled; }

WindowHandle FakeDialogControls::controlWindow(int id) { return fakeWindowOf(id); }

WindowHandle FakeDialogControls::dialogWindow() { return fakeWindowOf(0); }

// Each answer serves one call; the next counts as cancelled, with an empty path, unless a test
// sets another. The size must be at least 1, because the terminator is written first.
bool FakeDialogControls::chooseBitmapFile(char* path, std::size_t size) {
    ++fileChooserOpened;
    path[0] = '\0';
    if (!nextChosenFile) return false;
    std::snprintf(path, size, "%s", nextChosenFile->c_str());
    nextChosenFile.reset();
    return true;
}

void FakeDialogControls::openDocument(const char* path) { openedDocuments.emplace_back(path); }

void FakeDialogControls::endDialog(int result) { endResult = result; }

}  // namespace vanisk::test
