// The cases of the Windows dialog test program.
#pragma once

#include "wine_test_support.h"

namespace vanisk::wine_test {

void checkModuleRegistration(cli::PluginModule& plugin);
void checkDialogResource(cli::PluginModule& plugin);
void checkDialogStart(cli::PluginModule& plugin);
void checkControlsAndOk(cli::PluginModule& plugin);
void checkSlidersSteppersAndCancel(cli::PluginModule& plugin);
void checkFileChoice(cli::PluginModule& plugin);
void checkCancelledFileChooser(cli::PluginModule& plugin);
void checkCancelAfterRestarts(cli::PluginModule& plugin);
void checkCloseBoxIsCancel(cli::PluginModule& plugin);

// The editor's conventions, played by the host library (editor_conventions_wine_cases.cpp).
void checkEditorFrames(cli::PluginModule& plugin);
void checkEndAfterFailedStart(cli::PluginModule& plugin);
void checkCloneByByteCopy(cli::PluginModule& plugin);
void checkCallbackEntry(cli::PluginModule& plugin);
void checkEntryCheckSeesBrokenRules(cli::PluginModule& plugin);

// Opens the dialog over a loaded set and keeps it open for `milliseconds`,
// for a screenshot; then cancels it.
void holdDialogOpen(cli::PluginModule& plugin, int milliseconds);

}  // namespace vanisk::wine_test
