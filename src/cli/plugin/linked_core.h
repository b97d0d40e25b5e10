// The host's only uses of the plug-in's own code rather than its entry
// points. They exist because the plug-in is silent by design and its script
// line does not carry everything: to say why a bitmap set or a start failed,
// to show what a set holds, to know where the logo lies before any frame, and
// to set what only the dialog sets (feather, noise, the debug output), the
// host repeats the plug-in's steps on a scratch copy of the record or writes
// the record as the dialog would. Everything else goes through the entry
// points and callbacks (plugin_host.h), as in the editor.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "plugin/plugin_host.h"

namespace vanisk {
struct SettingRow;
}

namespace vanisk::cli {

// The entry points of the plug-in code linked into this executable.
PluginEntryPoints linkedPluginEntryPoints();

// What the plug-in's loader derives from a bitmap set, read on a scratch
// record. The key colours are pixels: 0x00RRGGBB.
struct BitmapSetFacts {
    bool loaded = false;
    std::string failure;  // why not, when not loaded
    int32_t correctionMode = 0;
    int32_t interpMaskKind = 0;
    int32_t maskWidth = 0;
    int32_t maskHeight = 0;
    int32_t maskStride = 0;
    uint32_t blackKey = 0;
    uint32_t whiteKey = 0;
    uint32_t interpKey = 0;
    int32_t maxBlackDeviation = 0;
    std::optional<int32_t> nameX;  // a position in the file name (_x_620, _y_30)
    std::optional<int32_t> nameY;
    int32_t proposedAlpha = 0;     // the strength the dialog proposes for the set
};

// The strength the dialog proposes for a set whose black bitmap deviates
// this much from its key, by the module's built-in defaults (not a defaults
// file's): the same on every machine.
int32_t builtInProposedAlpha(int32_t maxBlackDeviation);

// The set named by this path, or by the instance's own path, loaded on a
// fresh record.
BitmapSetFacts readBitmapSetFacts(const std::string& path);
BitmapSetFacts readBitmapSetFacts(HostInstance& instance);

// The pictures of the instance's set as the loader reads them, for the
// tuning's model of the logo: 0x00RRGGBB, rows from the top; a picture the
// set does not have is empty (the mask too when the black bitmap serves as
// it). Throws CliError when the set does not load.
struct BitmapSetPictures {
    BitmapSetFacts facts;
    int32_t whiteLevel = 0;
    std::vector<uint32_t> black;
    std::vector<uint32_t> white;
    std::vector<uint32_t> mask;
};
BitmapSetPictures readBitmapSetPictures(HostInstance& instance);

// Why the start of this (unstarted) instance on frames of this size fails,
// or an empty string when it would succeed. Runs the start's own steps on a
// byte copy of the record, which owns no block and so can be copied.
std::string explainStartFailure(HostInstance& instance, int32_t width, int32_t height);

// A setting the Config line does not carry (feather, noise), written into
// the record as the dialog writes it.
void writeUnscriptedSetting(HostInstance& instance, const SettingRow& setting, uint32_t bits);
// The dialog's "Debug Output" box.
void setDebugOutput(HostInstance& instance, bool on);

}  // namespace vanisk::cli
