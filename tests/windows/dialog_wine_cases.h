// The cases of the Windows dialog test program.
#pragma once

#include "wine_test_support.h"

namespace vanisk::wine_test {

void checkModuleRegistration(LoadedPlugin& plugin);
void checkDialogResource(LoadedPlugin& plugin);
void checkDialogStart(LoadedPlugin& plugin);
void checkControlsAndOk(LoadedPlugin& plugin);
void checkSlidersSteppersAndCancel(LoadedPlugin& plugin);
void checkFileChoice(LoadedPlugin& plugin);
void checkCancelledFileChooser(LoadedPlugin& plugin);
void checkCancelAfterRestarts(LoadedPlugin& plugin);
void checkCloseBoxIsCancel(LoadedPlugin& plugin);

// Opens the dialog over a loaded set and keeps it open for `milliseconds`,
// for a screenshot; then cancels it.
void holdDialogOpen(LoadedPlugin& plugin, int milliseconds);

}  // namespace vanisk::wine_test
