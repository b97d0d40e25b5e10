// The dialog's view of its controls. The message handling is written against
// this interface, so the same logic runs over real Win32 controls in the
// plug-in and over a recording stand-in in the native tests.
#pragma once

#include <cstddef>
#include <cstdint>

#include "abi/host_records.h"

namespace vanisk::platform {

class DialogControls {
public:
    // Writes the box as an unsigned decimal number (SetDlgItemInt, unsigned).
    // Like any change of a box's text, this notifies the dialog, which runs
    // the box's response.
    virtual void setNumber(int id, uint32_t value) = 0;
    // Reads the box as an unsigned decimal number (GetDlgItemInt, unsigned):
    // anything that is not one, an empty box or a minus sign included, is 0.
    virtual uint32_t readNumber(int id) = 0;
    virtual void setText(int id, const char* text) = 0;

    // Trackbars: range and position are set with redraw.
    virtual void setSliderRange(int id, int minimum, int maximum) = 0;
    virtual void setSliderPosition(int id, int position) = 0;
    virtual int sliderPosition(int id) = 0;

    // Check box and radio buttons.
    virtual void setChecked(int id, bool checked) = 0;
    virtual bool isChecked(int id) = 0;

    // Shows the control enabled or disabled by sending it WM_ENABLE only;
    // its own enabled state does not change.
    virtual void showEnabled(int id, bool enabled) = 0;

    virtual WindowHandle controlWindow(int id) = 0;
    virtual WindowHandle dialogWindow() = 0;

    // The open-file dialog for a logo bitmap, owned by the dialog. Returns
    // false when the user cancels or chooses no name; otherwise the chosen
    // name is in `path`, zero-terminated.
    virtual bool chooseBitmapFile(char* path, std::size_t size) = 0;
    // Asks the shell to "open" the document (the help page).
    virtual void openDocument(const char* path) = 0;
    // Ends the modal dialog with this result once the current message returns.
    virtual void endDialog(int result) = 0;

protected:
    ~DialogControls() = default;
};

// What the modal dialog reports to the code that owns it. Each returns the
// value the dialog procedure returns for the message.
class DialogMessageHandler {
public:
    virtual bool initDialog(DialogControls& controls) = 0;
    virtual bool command(DialogControls& controls, int controlId) = 0;
    virtual bool scroll(DialogControls& controls, int controlId) = 0;

protected:
    ~DialogMessageHandler() = default;
};

// The result a modal dialog run gives when the dialog could not be shown.
constexpr int kDialogFailed = -1;

// Runs dialog resource `resourceId` of the module `moduleInstance` modally
// over `parent` and returns the result it ended with, or kDialogFailed. On
// systems other than Windows no dialog can be shown.
int runModalDialog(void* moduleInstance, int resourceId, WindowHandle parent, DialogMessageHandler& handler);

}  // namespace vanisk::platform
