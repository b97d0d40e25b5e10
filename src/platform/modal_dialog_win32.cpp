// The modal dialog over real Win32 controls.
#include <windows.h>
#include <commctrl.h>
#include <commdlg.h>
#include <shellapi.h>

#include "platform/dialog_controls.h"

namespace vanisk::platform {

namespace {

// Adapts control ids to Win32 calls on `dialog`. The handle stays null until dialogProcedure
// stores the window at WM_INITDIALOG, so no method is useful before then.
class Win32Controls final : public DialogControls {
public:
    HWND dialog = nullptr;

    // FALSE selects unsigned, so 0xffffffff shows as 4294967295 and not -1. The box's change
    // notification is sent, not posted: the handler's command() runs before this call returns.
    void setNumber(int id, uint32_t value) override { SetDlgItemInt(dialog, id, value, FALSE); }
    uint32_t readNumber(int id) override { return GetDlgItemInt(dialog, id, nullptr, FALSE); }
    void setText(int id, const char* text) override { SetDlgItemTextA(dialog, id, text); }

    void setSliderRange(int id, int minimum, int maximum) override {
        // Both ends travel as 16-bit halves of one LPARAM, so each has to fit in 16 bits.
        SendDlgItemMessageA(dialog, id, TBM_SETRANGE, TRUE, MAKELPARAM(minimum, maximum));
    }
    void setSliderPosition(int id, int position) override {
        SendDlgItemMessageA(dialog, id, TBM_SETPOS, TRUE, position);
    }
    int sliderPosition(int id) override {
        return static_cast<int>(SendDlgItemMessageA(dialog, id, TBM_GETPOS, 0, 0));
    }

    void setChecked(int id, bool checked) override {
        CheckDlgButton(dialog, id, checked ? BST_CHECKED : BST_UNCHECKED);
    }
    bool isChecked(int id) override { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }

    void showEnabled(int id, bool enabled) override { SendDlgItemMessageA(dialog, id, WM_ENABLE, enabled, 0); }

    WindowHandle controlWindow(int id) override { return GetDlgItem(dialog, id); }
    WindowHandle dialogWindow() override { return dialog; }

    bool chooseBitmapFile(char* path, std::size_t size) override {
        // The file dialog reads this buffer as the initial name, so it must hold a terminated
        // string; empty means no proposal.
        path[0] = '\0';
        OPENFILENAMEA request{};
        request.lStructSize = sizeof request;
        request.hwndOwner = dialog;
        // Pairs of label and pattern, ended by an empty string: the literal's own terminator
        // supplies the second zero.
        request.lpstrFilter = "Bitmaps\0*.BMP\0All Files\0*.*\0";
        request.nFilterIndex = 1;
        request.lpstrFile = path;
        request.nMaxFile = static_cast<DWORD>(size);
        request.lpstrTitle = "Bitmap Filename must end in 0 or 2";
        // A name that does not exist is put to the user as a question, so a returned path need not
        // name an existing file.
        request.Flags = OFN_CREATEPROMPT;
        return GetOpenFileNameA(&request) != FALSE && path[0] != '\0';
    }

    void openDocument(const char* path) override {
        ShellExecuteA(dialog, "open", path, nullptr, nullptr, SW_SHOWNORMAL);
    }

    void endDialog(int result) override { EndDialog(dialog, result); }
};

// Lives on runModalDialog's stack; the modal call returns only after the dialog is gone, so the
// stored pointer stays valid throughout.
struct DialogSession {
    DialogMessageHandler* handler;
    Win32Controls controls;
};

INT_PTR CALLBACK dialogProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    try {
        if (message == WM_INITDIALOG) {
            auto* session = reinterpret_cast<DialogSession*>(lParam);
            // Kept first: the boxes written during the start notify the dialog at once.
            SetWindowLongPtrA(window, DWLP_USER, lParam);
            // Must precede initDialog, whose control calls all go through this handle.
            session->controls.dialog = window;
            return session->handler->initDialog(session->controls) ? TRUE : FALSE;
        }
        auto* session = reinterpret_cast<DialogSession*>(GetWindowLongPtrA(window, DWLP_USER));
        // Some messages, WM_SETFONT for one, arrive before WM_INITDIALOG, while the slot is still
        // zero.
        if (session == nullptr) return FALSE;
        switch (message) {
            case WM_COMMAND:
                // The high word, the notification code, is dropped: a box's focus and change
                // notifications reach the handler alike.
                return session->handler->command(session->controls, LOWORD(wParam)) ? TRUE : FALSE;
            case WM_HSCROLL:
            case WM_VSCROLL:
                // Only the sliders: the dialog's own scroll bars have no control window.
                if (lParam == 0) return FALSE;
                return session->handler->scroll(session->controls, GetDlgCtrlID(reinterpret_cast<HWND>(lParam)))
                           ? TRUE
                           : FALSE;
            default: return FALSE;
        }
    } catch (...) {
        // An exception must not unwind into the system's window code; the message counts as not
        // handled.
        return FALSE;
    }
}

HINSTANCE moduleOfThisCode() {
    HMODULE module = nullptr;
    // The flags make the second argument an address inside the wanted module and leave its
    // reference count alone, so no FreeLibrary is owed.
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&dialogProcedure), &module);
    return module;
}

}  // namespace

int runModalDialog(void* moduleInstance, int resourceId, WindowHandle parent, DialogMessageHandler& handler) {
    // Registers the trackbar class, which has to exist before a template containing sliders is
    // created.
    INITCOMMONCONTROLSEX classes{sizeof(INITCOMMONCONTROLSEX), ICC_BAR_CLASSES};
    InitCommonControlsEx(&classes);
    // A host that gives no module record still gets the dialog of this module.
    HINSTANCE instance = moduleInstance != nullptr ? static_cast<HINSTANCE>(moduleInstance) : moduleOfThisCode();
    DialogSession session{&handler, {}};
    const INT_PTR result = DialogBoxParamA(instance, MAKEINTRESOURCEA(resourceId), static_cast<HWND>(parent),
                                           dialogProcedure, reinterpret_cast<LPARAM>(&session));
    if (result == -1) return kDialogFailed;
    return static_cast<int>(result);
}

}  // namespace vanisk::platform
