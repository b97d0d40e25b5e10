/*
 * Counts check results for the whole test program, prepares files and records for the cases, and
 * works the plug-in's live dialog from a second thread. runDialog hooks the calling thread, starts
 * the driver thread and then blocks in the configuration callback. Meanwhile the driver waits for
 * the dialog, runs the script on it and cancels it if the script left it open. The hook records
 * WM_ENABLE states in a map under a lock, and shownEnabled reads them from the script.
 */
#include "wine_test_support.h"

#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <cstring>

#include "tables/startup_tables.h"
#include "bitmaps/bmp_writer.h"

namespace vanisk::wine_test {

namespace {

// Totals for the whole program, which are never reset. The dialog driver also adds to `failed`
// directly when a window does not appear or stays open.
int passed = 0;
int failed = 0;

constexpr int kFrameWidth = 64;
constexpr int kFrameHeight = 48;

}  // namespace

// A failed check is reported and counted but does not stop the case, so the caller goes on with
// the statements after it.
void checkTrue(bool condition, const char* expression, const char* file, int line) {
    if (condition) {
        ++passed;
        return;
    }
    ++failed;
    std::printf("%s:%d: check failed: %s\n", file, line, expression);
}

void checkText(const std::string& actual, const std::string& expected, const char* expression, const char* file,
               int line) {
    if (actual == expected) {
        ++passed;
        return;
    }
    ++failed;
    std::printf("%s:%d: %s is \"%s\", expected \"%s\"\n", file, line, expression, actual.c_str(), expected.c_str());
}

// WCHECK_EQ widens both sides to long long, so signed and unsigned 32-bit values compare by value:
// 4294967295u does not equal -1.
void checkNumber(long long actual, long long expected, const char* expression, const char* file, int line) {
    if (actual == expected) {
        ++passed;
        return;
    }
    ++failed;
    std::printf("%s:%d: %s is %lld, expected %lld\n", file, line, expression, actual, expected);
}

int passedChecks() { return passed; }
int failedChecks() { return failed; }

// The host is given the address of a member. `preview` is declared before `host`, so it is built
// earlier and destroyed later.
HostedInstance::HostedInstance(cli::PluginModule& plugin) : host(plugin) { host.setPreview(&preview); }

int HostedInstance::start() { return host.start(kFrameWidth, kFrameHeight); }

void HostedInstance::playHostOnRestart() {
    preview.onStop = stopHook;
    preview.onRestart = restartHook;
    // The hooks find their instance through this raw pointer, so the instance must stay where it
    // is while the preview can call them.
    preview.hookContext = this;
}

void HostedInstance::stopHook(void* context) { static_cast<HostedInstance*>(context)->end(); }

void HostedInstance::restartHook(void* context) {
    auto* instance = static_cast<HostedInstance*>(context);
    // The hook returns nothing, so a failed start is kept in a counter that the test can read
    // afterwards.
    if (instance->start() != 0) ++instance->failedStarts;
}

std::vector<uint8_t> settingsBytes(const FilterInstance& instance) {
    FilterInstance copy;
    // A raw byte copy takes over padding as well, which keeps two results comparable byte by byte.
    // The pointers are then cleared in the copy only, because block addresses can differ while the
    // settings are the same.
    std::memcpy(static_cast<void*>(&copy), &instance, sizeof copy);
    copy.blackBitmap = copy.whiteBitmap = copy.interpBitmap = MaskBitmap{};
    visitStartupTables(copy, [](auto*& table) { table = nullptr; });
    copy.interiorEdgeCount = 0;  // derived with the tables
    const auto* bytes = reinterpret_cast<const uint8_t*>(&copy);
    return std::vector<uint8_t>(bytes, bytes + sizeof copy);
}

bool ownsNoBlock(FilterInstance& instance) {
    bool none = instance.blackBitmap.fileBlock == nullptr && instance.whiteBitmap.fileBlock == nullptr &&
                instance.interpBitmap.fileBlock == nullptr;
    // Once `none` is false it stays false, so a single table that is still set decides the result.
    visitStartupTables(instance, [&none](auto*& table) { none = none && table == nullptr; });
    return none;
}

void writeBmp(const std::string& path, int width, int height, uint32_t fill,
              const std::vector<std::pair<int, uint32_t>>& pixels) {
    const std::vector<uint8_t> bytes = vanisk::encodeBmp(width, height, [&](int column, int row) {
        uint32_t pixel = fill;
        // An index counts row by row in the order encodeBmp asks for pixels: with a width of 6,
        // index 8 is row 1, column 2. If an index is listed twice the later colour wins, and one
        // outside the picture has no effect.
        for (const auto& [at, colour] : pixels) {
            if (at == row * width + column) pixel = colour;
        }
        return pixel;
    });
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        std::printf("cannot write %s\n", path.c_str());
        return;
    }
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

std::string temporaryFolder(const char* name) {
    char base[MAX_PATH];
    GetTempPathA(MAX_PATH, base);
    const std::string folder = std::string(base) + name;
    // The result is ignored because the folder may exist from an earlier run. Its old files then
    // remain, so cases must not expect it to be empty.
    CreateDirectoryA(folder.c_str(), nullptr);
    return folder + "\\";
}

namespace {

// Guards enableStates, which the hook writes on the dialog's thread and the script reads on the
// driver thread. runDialog initialises it, so shownEnabled must not be called before the first
// runDialog.
CRITICAL_SECTION enableLock;
std::map<int, bool> enableStates;
HHOOK enableHook = nullptr;

LRESULT CALLBACK recordEnable(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HC_ACTION) {
        const auto* message = reinterpret_cast<const CWPSTRUCT*>(lParam);
        if (message->message == WM_ENABLE) {
            EnterCriticalSection(&enableLock);
            // A later message overwrites an earlier one, so the map keeps the last state of each
            // control.
            enableStates[GetDlgCtrlID(message->hwnd)] = message->wParam != 0;
            LeaveCriticalSection(&enableLock);
        }
    }
    return CallNextHookEx(enableHook, code, wParam, lParam);
}

struct DriverContext {
    // Points to the caller's function object without copying it, which is enough because runDialog
    // waits for the driver thread before it returns.
    const std::function<void(HWND)>* script;
};

// Generous: the first dialog of a fresh Wine prefix on a loaded machine is slow.
HWND waitForWindow(const char* className, const char* title) {
    // 6000 tries with 10 ms between them give about a minute. Waiting for visibility as well keeps
    // the script from starting on a window that is still being set up.
    for (int attempt = 0; attempt < 6000; ++attempt) {
        if (HWND window = FindWindowA(className, title); window != nullptr && IsWindowVisible(window)) return window;
        Sleep(10);
    }
    return nullptr;
}

DWORD WINAPI driveDialog(void* parameter) {
    auto* context = static_cast<DriverContext*>(parameter);
    // "#32770" is the window class of standard Windows dialogs.
    HWND dialog = waitForWindow("#32770", "filter: Vanisk");
    if (dialog == nullptr) {
        std::printf("the dialog did not appear\n");
        ++failed;
        return 1;
    }
    (*context->script)(dialog);
    // A script that left the dialog open fails, and the dialog is closed.
    for (int attempt = 0; attempt < 1000 && IsWindow(dialog); ++attempt) Sleep(10);
    if (IsWindow(dialog)) {
        std::printf("the script left the dialog open\n");
        ++failed;
        // Without this the configuration callback would not return and the program would hang
        // instead of reporting the failure.
        PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    }
    return 0;
}

}  // namespace

int runDialog(HostedInstance& instance, const std::function<void(HWND dialog)>& script) {
    // The lock is initialised once and kept for later dialogs, as initialising a critical section
    // twice is not allowed.
    static bool initialised = false;
    if (!initialised) {
        InitializeCriticalSection(&enableLock);
        initialised = true;
    }
    // No lock is needed here: neither the hook nor the driver thread of this run exists yet.
    enableStates.clear();
    // Installed before the dialog opens, so that controls disabled during its setup are recorded
    // too. It covers this thread only, where the dialog runs.
    enableHook = SetWindowsHookExA(WH_CALLWNDPROC, recordEnable, nullptr, GetCurrentThreadId());
    DriverContext context{&script};
    // Must start before configure(), which does not return until the dialog has closed.
    HANDLE driver = CreateThread(nullptr, 0, driveDialog, &context, 0, nullptr);
    const int result = instance.configure();
    // `context` and `script` are used by the driver thread, so they must not go out of scope
    // before it ends.
    WaitForSingleObject(driver, INFINITE);
    CloseHandle(driver);
    UnhookWindowsHookEx(enableHook);
    return result;
}

bool shownEnabled(int controlId) {
    EnterCriticalSection(&enableLock);
    const auto found = enableStates.find(controlId);
    const bool enabled = found == enableStates.end() || found->second;
    LeaveCriticalSection(&enableLock);
    return enabled;
}

std::string controlText(HWND dialog, int id) {
    // Zero-filled, so that a control that cannot be found reads as empty text.
    char text[1100] = {};
    GetDlgItemTextA(dialog, id, text, sizeof text);
    return text;
}

void typeInto(HWND dialog, int id, const std::string& text) {
    // SendMessage returns only after the dialog's thread has handled the text, so the script can
    // check its effect at once.
    SendMessageA(GetDlgItem(dialog, id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

void moveSlider(HWND dialog, int id, int position) {
    HWND slider = GetDlgItem(dialog, id);
    // Setting the position from code does not notify the dialog. The scroll message that a user's
    // drag would cause is therefore sent by hand, in the direction given by the slider's style.
    SendMessageA(slider, TBM_SETPOS, TRUE, position);
    const bool vertical = (GetWindowLongA(slider, GWL_STYLE) & TBS_VERT) != 0;
    SendMessageA(dialog, vertical ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(TB_THUMBPOSITION, position),
                 reinterpret_cast<LPARAM>(slider));
}

// Waits until the click has been handled, so a button that opens another modal window would block
// the script here.
void clickButton(HWND dialog, int id) { SendMessageA(GetDlgItem(dialog, id), BM_CLICK, 0, 0); }

bool chooseFile(HWND dialog, const std::string& path) {
    // Posted, not sent: the command handler stays inside the file chooser until that closes, and
    // this thread has to go on to work the chooser.
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(1009, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, 1009)));
    HWND chooser = waitForWindow(nullptr, "Bitmap Filename must end in 0 or 2");
    if (chooser == nullptr) {
        std::printf("the open-file dialog did not appear\n");
        ++failed;
        return false;
    }
    if (path.empty()) {
        SendMessageA(chooser, WM_COMMAND, IDCANCEL, 0);
    } else {
        // The file-name box: the Explorer-style combo box, or the old-style edit box.
        HWND nameBox = GetDlgItem(chooser, 0x47c);
        if (nameBox == nullptr) nameBox = GetDlgItem(chooser, 0x480);
        SendMessageA(nameBox, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path.c_str()));
        SendMessageA(chooser, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(chooser, IDOK)));
    }
    // Waits up to about 30 seconds. A chooser that refuses the name stays open, and the function
    // then returns false.
    for (int attempt = 0; attempt < 3000 && IsWindow(chooser); ++attempt) Sleep(10);
    // Returns once the dialog has finished its response to the choice.
    SendMessageA(dialog, WM_NULL, 0, 0);
    return !IsWindow(chooser);
}

}  // namespace vanisk::wine_test
