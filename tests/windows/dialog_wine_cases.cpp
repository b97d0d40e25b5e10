/*
 * Drives the plugin's settings dialog through its real controls and checks that the instance's
 * fields, the controls and the calls to the preview agree. A dialog case prepares a HostedInstance
 * and hands runDialog a function that works on the open window. That function has to close the
 * dialog, after which runDialog returns 0 for OK and 1 for Cancel. The preview's calls pile up
 * until takeCalls returns and empties them, so several cases discard those made while opening.
 * Comparing settingsBytes from before and after shows whether Cancel has put everything back.
 */
#include "dialog_wine_cases.h"

#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <cstring>

namespace vanisk::wine_test {

namespace {

// The boxes that are greyed together when alpha is 255.
constexpr int kInterpolationBoxes[] = {1025, 1026, 1027, 1028, 1029, 1022};

// True only when all the boxes are in the asked state. If some are grey and some are not, both
// true and false as the argument give false, so a mixed state fails either check.
bool interpolationBoxesShown(bool enabled) {
    for (const int id : kInterpolationBoxes) {
        if (shownEnabled(id) != enabled) return false;
    }
    return true;
}

int sliderPosition(HWND dialog, int id) {
    return static_cast<int>(SendDlgItemMessageA(dialog, id, TBM_GETPOS, 0, 0));
}

// A black bitmap of 6 x 5 with key grey 16 whose largest channel excess is `deviation`.
void writeBlackBitmap(const std::string& path, int deviation) {
    // The deviation goes into the top colour byte: 120 gives 0x10 + 0x78 = 0x88, so the pixel
    // 0x880505 exceeds the grey of 16 by 120. It must not be above 239, or the sum no longer fits
    // the byte.
    writeBmp(path, 6, 5, 0x101010, {{14, static_cast<uint32_t>(0x10 + deviation) << 16 | 0x0505}});
}

}  // namespace

void checkModuleRegistration(cli::PluginModule& plugin) {
    const FilterDefinition& definition = plugin.definition();
    WCHECK_TEXT(definition.name, "Vanisk (0.5)");
    // The module record leads to the module the host loaded, dialog resource and all.
    WCHECK(definition.module != nullptr);
    // A file name comes back only for a module that is really loaded, so this tests the handle
    // itself and not just that it is set.
    char file[MAX_PATH] = {};
    WCHECK(definition.module != nullptr &&
           GetModuleFileNameA(static_cast<HMODULE>(definition.module->instanceHandle), file, MAX_PATH) > 0);
}

void checkDialogStart(cli::PluginModule& plugin) {
    HostedInstance instance(plugin);
    FilterInstance& fields = instance.fields();
    // The largest unsigned value, which box 1003 has to show as 4294967295 and not as -1.
    fields.startFrame = 0xFFFFFFFFu;  // -1 from a script line
    fields.side = 3;
    // Full strength, so the dialog must open with the interpolation boxes greyed and slider 1043
    // at its upper end.
    fields.alpha = 255;
    const int result = runDialog(instance, [&](HWND dialog) {
        // Every control of the template is there and visible.
        for (const int id : {1, 2, 3, 9, 1002, 1003, 1006, 1008, 1009, 1010, 1011, 1012, 1013, 1014, 1015, 1016, 1017,
                             1018, 1019, 1020, 1022, 1023, 1024, 1025, 1026, 1027, 1028, 1029, 1030, 1031, 1032, 1033,
                             1034, 1035, 1036, 1037, 1038, 1039, 1040, 1041, 1043}) {
            HWND control = GetDlgItem(dialog, id);
            if (control == nullptr || !IsWindowVisible(control)) std::printf("control %d is missing\n", id);
            WCHECK(control != nullptr && IsWindowVisible(control));
        }
        WCHECK_TEXT(controlText(dialog, 1003), "4294967295");
        WCHECK_TEXT(controlText(dialog, 1025), "10");
        WCHECK_TEXT(controlText(dialog, 1039), "230");
        WCHECK_TEXT(controlText(dialog, 1038), "2");
        WCHECK_TEXT(controlText(dialog, 1002), "255");
        WCHECK_TEXT(controlText(dialog, 1035), "N/A");
        WCHECK_TEXT(controlText(dialog, 1036), "N/A");
        WCHECK_TEXT(controlText(dialog, 1037), "N/A");
        WCHECK_TEXT(controlText(dialog, 1008), fields.bitmapPath);
        WCHECK_EQ(SendDlgItemMessageA(dialog, 1013, TBM_GETRANGEMAX, 0, 0), 800);
        WCHECK_EQ(SendDlgItemMessageA(dialog, 1012, TBM_GETRANGEMAX, 0, 0), 600);
        WCHECK_EQ(SendDlgItemMessageA(dialog, 1043, TBM_GETRANGEMAX, 0, 0), 255);
        WCHECK_EQ(sliderPosition(dialog, 1043), 255);
        // Radio button 1032 stands for side 3, as 1031 does for side 2 in checkControlsAndOk.
        WCHECK(IsDlgButtonChecked(dialog, 1032) == BST_CHECKED);
        WCHECK(IsDlgButtonChecked(dialog, 1034) != BST_CHECKED);
        WCHECK(interpolationBoxesShown(false));
        WCHECK(!shownEnabled(1039));
        // WM_ENABLE only: the boxes themselves stay enabled.
        WCHECK(IsWindowEnabled(GetDlgItem(dialog, 1025)) != FALSE);
        // The calls listed below are those of 14 box writes: ten that refresh, three that stop and
        // restart, and one more that refreshes, each counted twice. The preview button is bound
        // last, once the boxes are filled.
        WCHECK(instance.preview.boundButton == GetDlgItem(dialog, 3));
        // Each box write runs its response twice (EN_UPDATE and EN_CHANGE).
        WCHECK_TEXT(instance.preview.takeCalls(),
                    "refresh refresh refresh refresh refresh refresh refresh refresh refresh refresh "
                    "refresh refresh refresh refresh refresh refresh refresh refresh refresh refresh "
                    "stop restart stop restart stop restart stop restart stop restart stop restart "
                    "refresh refresh bind");
        // Filling box 1003 ran its response, which reads the text back into the field. The value
        // does not fit a signed 32-bit number, so a signed conversion on the way would have
        // changed it.
        WCHECK_EQ(fields.startFrame, 0xFFFFFFFFu);
        clickButton(dialog, 1);
    });
    WCHECK_EQ(result, 0);
}

void checkControlsAndOk(cli::PluginModule& plugin) {
    HostedInstance instance(plugin);
    FilterInstance& fields = instance.fields();
    const int result = runDialog(instance, [&](HWND dialog) {
        instance.preview.takeCalls();
        // Text that is not a number counts as zero.
        typeInto(dialog, 1038, "lots");
        WCHECK_EQ(fields.noiseLevel, 0);
        typeInto(dialog, 1025, "12");
        WCHECK_EQ(fields.t1, 12);
        // Two boxes were written and each answers twice, which makes four refreshes.
        WCHECK_TEXT(instance.preview.takeCalls(), "refresh refresh refresh refresh");
        // The feather width needs the processing restarted; a refresh of the picture is not
        // enough.
        typeInto(dialog, 1024, "3");
        WCHECK_EQ(fields.feather, 3);
        WCHECK_TEXT(instance.preview.takeCalls(), "stop restart stop restart");
        // A click runs its response once, unlike a box write, so this one and the next add up to
        // two refreshes.
        clickButton(dialog, 1031);
        WCHECK_EQ(fields.side, 2);
        WCHECK(IsDlgButtonChecked(dialog, 1031) == BST_CHECKED);
        WCHECK(IsDlgButtonChecked(dialog, 1034) != BST_CHECKED);
        clickButton(dialog, 1020);
        WCHECK_EQ(fields.debugOutput, 1);
        WCHECK_TEXT(instance.preview.takeCalls(), "refresh refresh");
        clickButton(dialog, 1040);  // Zero
        WCHECK_EQ(fields.b2, 0);
        WCHECK_EQ(fields.bb, 0);
        // Zero leaves some settings alone: the 12 and the 3 typed above are still there.
        WCHECK_EQ(fields.t1, 12);
        WCHECK_EQ(fields.feather, 3);
        WCHECK_TEXT(controlText(dialog, 1023), "0");
        WCHECK_TEXT(instance.preview.takeCalls(),
                    "refresh refresh refresh refresh stop restart stop restart stop restart");
        clickButton(dialog, 1041);  // Defaults
        WCHECK_EQ(fields.t1, 10);
        WCHECK_EQ(fields.b3, 20);
        WCHECK_EQ(fields.feather, 8);
        // Defaults resets the numbers but not the side chosen by radio button.
        WCHECK_EQ(fields.side, 2);
        clickButton(dialog, 3);
        WCHECK(instance.preview.toggledWith == dialog);
        clickButton(dialog, 1);
    });
    WCHECK_EQ(result, 0);
    // The zero typed at the start outlives Defaults as well, although a fresh dialog shows 2 in
    // that box.
    WCHECK_EQ(fields.noiseLevel, 0);
    WCHECK_EQ(fields.debugOutput, 1);
    WCHECK_EQ(fields.side, 2);
}

void checkSlidersSteppersAndCancel(cli::PluginModule& plugin) {
    HostedInstance instance(plugin);
    FilterInstance& fields = instance.fields();
    // The top of the horizontal slider's range, while the vertical position stays at 0, so each
    // axis starts at one of its limits.
    fields.logoX = 800;
    // Taken after the change above: Cancel has to bring back 800, not a built-in value.
    const std::vector<uint8_t> before = settingsBytes(fields);
    const int result = runDialog(instance, [&](HWND dialog) {
        instance.preview.takeCalls();
        clickButton(dialog, 1019);  // "+" at 800 does nothing
        WCHECK_EQ(fields.logoX, 800);
        clickButton(dialog, 1016);  // "-" at 0 does nothing
        WCHECK_EQ(fields.logoY, 0);
        // A step that is refused at the limit must not reach the preview either.
        WCHECK_TEXT(instance.preview.takeCalls(), "");
        clickButton(dialog, 1018);
        WCHECK_EQ(fields.logoX, 799);
        WCHECK_TEXT(controlText(dialog, 1015), "799");
        WCHECK_EQ(sliderPosition(dialog, 1013), 799);
        clickButton(dialog, 1017);
        WCHECK_EQ(fields.logoY, 1);
        WCHECK_EQ(sliderPosition(dialog, 1012), 1);
        moveSlider(dialog, 1012, 444);
        WCHECK_EQ(fields.logoY, 444);
        WCHECK_TEXT(controlText(dialog, 1014), "444");
        // Two steps and one slider move, each with a single refresh. The position displays change
        // along with them but cause no calls of their own.
        WCHECK_TEXT(instance.preview.takeCalls(), "refresh refresh refresh");
        moveSlider(dialog, 1043, 255);
        WCHECK_EQ(fields.alpha, 255);
        WCHECK_TEXT(controlText(dialog, 1002), "255");
        WCHECK(interpolationBoxesShown(false));
        // One step below full strength is enough to make the boxes usable again.
        moveSlider(dialog, 1043, 254);
        WCHECK(interpolationBoxesShown(true));
        WCHECK_TEXT(instance.preview.takeCalls(), "refresh refresh");
        // Leaves one more changed field for Cancel to undo.
        typeInto(dialog, 1003, "123");
        clickButton(dialog, 2);
    });
    WCHECK_EQ(result, 1);
    WCHECK(settingsBytes(fields) == before);
}

void checkFileChoice(cli::PluginModule& plugin) {
    const std::string folder = temporaryFolder("vanisk-wine-choice");
    // The dialog takes the position 620,30 from the name; the 0 before the extension marks the
    // black bitmap.
    const std::string path = folder + "news_x_620_y_30_0.bmp";
    writeBlackBitmap(path, 120);
    HostedInstance instance(plugin);
    FilterInstance& fields = instance.fields();
    const std::vector<uint8_t> before = settingsBytes(fields);
    int result = runDialog(instance, [&](HWND dialog) {
        instance.preview.takeCalls();
        WCHECK(chooseFile(dialog, path));
        WCHECK_TEXT(fields.bitmapPath, path);
        WCHECK_TEXT(controlText(dialog, 1008), path);
        WCHECK_EQ(fields.logoX, 620);
        WCHECK_EQ(fields.logoY, 30);
        WCHECK_EQ(sliderPosition(dialog, 1013), 620);
        WCHECK_EQ(sliderPosition(dialog, 1012), 30);
        WCHECK_EQ(fields.correctionMode, 1);
        // Kind 2 means the mask is taken from the black bitmap, as box 1037 says below. A file
        // ending in 2 gives kind 1 instead, which the mask further down shows.
        WCHECK_EQ(fields.interpMaskKind, 2);
        WCHECK_EQ(fields.maxBlackDeviation, 120);
        WCHECK_EQ(fields.alpha, 215);
        WCHECK_EQ(sliderPosition(dialog, 1043), 215);
        WCHECK_TEXT(controlText(dialog, 1002), "215");
        WCHECK_TEXT(controlText(dialog, 1035), "(16,16,16)");
        WCHECK_TEXT(controlText(dialog, 1036), "Enter \\/");
        WCHECK_TEXT(controlText(dialog, 1037), "<- Using Black");
        WCHECK(shownEnabled(1039));
        WCHECK(interpolationBoxesShown(true));
        // The instance was never started, so choosing a file must not leave it holding memory.
        WCHECK(ownsNoBlock(fields));
        WCHECK_TEXT(instance.preview.takeCalls(), "stop restart");
        clickButton(dialog, 2);
    });
    WCHECK_EQ(result, 1);
    WCHECK(settingsBytes(fields) == before);

    // The same choice kept with OK; a mask-only file then proposes alpha 0.
    const std::string mask = folder + "mask_2.bmp";
    writeBmp(mask, 6, 5, 0x00ff00);
    result = runDialog(instance, [&](HWND dialog) {
        WCHECK(chooseFile(dialog, path));
        // Puts alpha at the far end first. The 0 expected after the next choice can then come only
        // from the mask, and the boxes have to be enabled again from their greyed state.
        moveSlider(dialog, 1043, 255);
        WCHECK(chooseFile(dialog, mask));
        WCHECK_EQ(fields.correctionMode, 0);
        WCHECK_EQ(fields.interpMaskKind, 1);
        WCHECK_EQ(fields.alpha, 0);
        WCHECK(interpolationBoxesShown(true));
        WCHECK_TEXT(controlText(dialog, 1037), "(0,255,0)");
        clickButton(dialog, 1);
    });
    WCHECK_EQ(result, 0);
    WCHECK_TEXT(fields.bitmapPath, mask);
    WCHECK_EQ(fields.logoX, 620);  // the mask's name carries no position
}

void checkCancelledFileChooser(cli::PluginModule& plugin) {
    HostedInstance instance(plugin);
    FilterInstance& fields = instance.fields();
    const int result = runDialog(instance, [&](HWND dialog) {
        // Taken with the dialog already open, so only what the file chooser does is compared, not
        // what opening the dialog did.
        const std::vector<uint8_t> before = settingsBytes(fields);
        instance.preview.takeCalls();
        const std::string shown = controlText(dialog, 1008);
        // An empty path stands for leaving the chooser without a file. The path on show, the
        // settings and the preview must all stay as they were.
        WCHECK(chooseFile(dialog, ""));
        WCHECK_TEXT(controlText(dialog, 1008), shown);
        WCHECK(settingsBytes(fields) == before);
        WCHECK_TEXT(instance.preview.takeCalls(), "");
        clickButton(dialog, 1);
    });
    WCHECK_EQ(result, 0);
}

void checkCancelAfterRestarts(cli::PluginModule& plugin) {
    const std::string folder = temporaryFolder("vanisk-wine-restart");
    // The two black bitmaps deviate by 30 and by 100, so the deviation tells at the end which of
    // them was loaded.
    writeBlackBitmap(folder + "first0.bmp", 30);
    writeBlackBitmap(folder + "second_x_7_0.bmp", 100);
    // Only the second set has a mask file, so the mask kind also differs: 1 for the second set, 2
    // for the first.
    writeBmp(folder + "second_x_7_2.bmp", 6, 5, 0, {{14, 0xffffff}});
    HostedInstance instance(plugin);
    FilterInstance& fields = instance.fields();
    std::snprintf(fields.bitmapPath, sizeof fields.bitmapPath, "%sfirst0.bmp", folder.c_str());
    // Has to be set before the dialog opens, so that the restarts it asks for are carried out on
    // the instance.
    instance.playHostOnRestart();
    // The preview is running: the instance is started and owns its blocks.
    WCHECK_EQ(instance.start(), 0);
    WCHECK(fields.keepMask != nullptr);
    const std::vector<uint8_t> before = settingsBytes(fields);
    const int result = runDialog(instance, [&](HWND dialog) {
        WCHECK(chooseFile(dialog, folder + "second_x_7_0.bmp"));
        WCHECK_EQ(fields.interpMaskKind, 1);
        clickButton(dialog, 1040);
        typeInto(dialog, 1039, "199");
        // The edits above made the preview stop and restart; the mask being there shows that the
        // instance was started again.
        WCHECK(fields.keepMask != nullptr);
        clickButton(dialog, 2);
    });
    WCHECK_EQ(result, 1);
    WCHECK_EQ(instance.failedStarts, 0);
    // Cancel frees what the last restart allocated. The settings still equal those taken while the
    // mask existed, so the bytes compared leave out the pointers to such blocks.
    WCHECK(ownsNoBlock(fields));
    WCHECK(settingsBytes(fields) == before);
    // The editor ends the preview's processing; a later start loads again.
    instance.end();
    WCHECK_EQ(instance.start(), 0);
    // The values of the first bitmap, read anew from the restored path; the second would give 100
    // and kind 1.
    WCHECK_EQ(fields.maxBlackDeviation, 30);
    WCHECK_EQ(fields.interpMaskKind, 2);
}

void checkCloseBoxIsCancel(cli::PluginModule& plugin) {
    HostedInstance instance(plugin);
    FilterInstance& fields = instance.fields();
    const std::vector<uint8_t> before = settingsBytes(fields);
    const int result = runDialog(instance, [&](HWND dialog) {
        typeInto(dialog, 1029, "77");
        WCHECK_EQ(fields.b3, 77);
        // The message that the close box in the title bar sends. It has to end the dialog as
        // button 2 does, with result 1 and the old value back.
        SendMessageA(dialog, WM_CLOSE, 0, 0);
    });
    WCHECK_EQ(result, 1);
    WCHECK(settingsBytes(fields) == before);
}

// Checks nothing; it keeps a filled dialog on the screen for the given time so that a picture can
// be taken. The time must not be negative, since -1 turns into an endless wait in the call to
// Sleep.
void holdDialogOpen(cli::PluginModule& plugin, int milliseconds) {
    const std::string folder = temporaryFolder("vanisk-wine-screenshot");
    const std::string path = folder + "news_x_620_y_30_0.bmp";
    writeBlackBitmap(path, 120);
    // The white bitmap lies beside the black one under the same name with a 1. Only the black file
    // is handed to the chooser.
    writeBmp(folder + "news_x_620_y_30_1.bmp", 6, 5, 0xf0f0f0);
    HostedInstance instance(plugin);
    runDialog(instance, [&](HWND dialog) {
        chooseFile(dialog, path);
        Sleep(static_cast<DWORD>(milliseconds));
        clickButton(dialog, 2);
    });
}

}  // namespace vanisk::wine_test
