// Support of the Windows test programs, which run under Wine: tiny checks,
// instances of the plug-in hosted by the editor-side host library that
// vanisk.exe uses, and a driver that works the live dialog from a second
// thread.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "abi/host_records.h"
#include "plugin/plugin_host.h"
#include "filter/filter_instance.h"
#include "support/recording_preview.h"

namespace vanisk::wine_test {

// Checks count and report; a failed one prints where and what.
void checkTrue(bool condition, const char* expression, const char* file, int line);
void checkText(const std::string& actual, const std::string& expected, const char* expression, const char* file,
               int line);
void checkNumber(long long actual, long long expected, const char* expression, const char* file, int line);
#define WCHECK(condition) ::vanisk::wine_test::checkTrue((condition), #condition, __FILE__, __LINE__)
#define WCHECK_TEXT(actual, expected) \
    ::vanisk::wine_test::checkText((actual), (expected), #actual, __FILE__, __LINE__)
#define WCHECK_EQ(actual, expected)                                                                         \
    ::vanisk::wine_test::checkNumber(static_cast<long long>(actual), static_cast<long long>(expected), #actual, \
                                     __FILE__, __LINE__)
int passedChecks();
int failedChecks();

// One instance as the editor keeps it, through the host library: the
// zero-filled record, frames of 64 x 48 pixels and a recording preview.
class HostedInstance {
public:
    explicit HostedInstance(cli::PluginModule& plugin);
    FilterInstance& fields() { return *static_cast<FilterInstance*>(host.record()); }
    int configure() { return host.configure(nullptr); }  // the configuration callback on this thread
    int start();
    void end() { host.end(); }
    // Makes the preview's stop and restart call end and start, as the editor does.
    void playHostOnRestart();

    test::RecordingPreview preview;
    int failedStarts = 0;
    cli::HostInstance host;

private:
    static void stopHook(void* context);
    static void restartHook(void* context);
};

// A copy of the record with every block reference emptied, to compare with
// a record after "Cancel".
std::vector<uint8_t> settingsBytes(const FilterInstance& instance);
bool ownsNoBlock(FilterInstance& instance);

// 24-bit BMP files.
void writeBmp(const std::string& path, int width, int height, uint32_t fill,
              const std::vector<std::pair<int, uint32_t>>& pixels = {});
std::string temporaryFolder(const char* name);

// Runs the configuration callback on this thread while `script` works the
// dialog from a second thread; the script ends the dialog. Returns the
// callback's result. WM_ENABLE messages the controls receive are recorded.
int runDialog(HostedInstance& instance, const std::function<void(HWND dialog)>& script);
// The last WM_ENABLE a control received while runDialog ran (true if none).
bool shownEnabled(int controlId);

// What a user does, from the driver thread.
std::string controlText(HWND dialog, int id);
void typeInto(HWND dialog, int id, const std::string& text);
void moveSlider(HWND dialog, int id, int position);
void clickButton(HWND dialog, int id);
// Browse, then the open-file dialog: types `path` and presses its OK, or
// cancels it when `path` is empty.
bool chooseFile(HWND dialog, const std::string& path);

}  // namespace vanisk::wine_test
