// Controls without windows for the dialog's message handling. They behave as
// the Win32 controls do where the dialog depends on it: a change of a box's
// text notifies the dialog at once, twice (EN_UPDATE and EN_CHANGE, also for
// a change the dialog makes itself), a box reads as an unsigned
// number or 0, WM_ENABLE only records how a box is shown.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/dialog_controls.h"

namespace vanisk::test {

class FakeDialogControls final : public platform::DialogControls {
public:
    explicit FakeDialogControls(platform::DialogMessageHandler& handler) : handler_(handler) {}

    // The dialog start, and what a user does.
    bool open() { return handler_.initDialog(*this); }
    bool click(int id);  // a push button; a check box toggles, a radio button becomes selected
    bool type(int id, const std::string& text);  // replaces the box's text, as typing does
    void drag(int id, int position);  // moves a slider and sends the scroll message

    // What the controls show.
    std::string text(int id) const;
    int position(int id) const;
    std::pair<int, int> range(int id) const;
    bool checked(int id) const;
    bool shownEnabled(int id) const;  // true unless WM_ENABLE(false) was the last one

    // The file chooser's answer for the next Browse (nothing: the user cancels).
    std::optional<std::string> nextChosenFile;
    int fileChooserOpened = 0;
    std::vector<std::string> openedDocuments;
    std::optional<int> endResult;

    void setNumber(int id, uint32_t value) override;
    uint32_t readNumber(int id) override;
    void setText(int id, const char* text) override;
    void setSliderRange(int id, int minimum, int maximum) override;
    void setSliderPosition(int id, int position) override;
    int sliderPosition(int id) override;
    void setChecked(int id, bool checked) override;
    bool isChecked(int id) override;
    void showEnabled(int id, bool enabled) override;
    WindowHandle controlWindow(int id) override;
    WindowHandle dialogWindow() override;
    bool chooseBitmapFile(char* path, std::size_t size) override;
    void openDocument(const char* path) override;
    void endDialog(int result) override;

private:
    platform::DialogMessageHandler& handler_;
    std::map<int, std::string> texts_;
    std::map<int, int> positions_;
    std::map<int, std::pair<int, int>> ranges_;
    std::map<int, bool> checked_;
    std::map<int, bool> shownEnabled_;
};

// The window handle the fake gives a control: distinct per id, never dereferenced.
WindowHandle fakeWindowOf(int id);

}  // namespace vanisk::test
