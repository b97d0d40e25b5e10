// The editor's side of the filter contract, shared by vanisk, vanisk.exe and
// the Windows test programs.
//
// The host reaches the plug-in only through the module's two entry points,
// the filter definition that registration hands over and the callbacks it
// names, and it plays the editor's habits that a plug-in might get wrong
// without noticing elsewhere:
// - registration keeps the host's own zeroed copy of the definition, and
//   every instance's callbacks see a copy, never the plug-in's record;
// - at start-up each module is loaded, initialised, de-initialised and
//   freed; it is loaded again when the first instance is made;
// - frames are bottom-up with a padded positive pitch, source and destination
//   apart, destinations recycled (editor_frames.h);
// - an end follows every start, also a failed one;
// - an instance is cloned by a byte copy of its record, the original
//   dropped without a callback;
// - on 32-bit Windows, plug-in code is entered at a stack aligned to 4 bytes
//   only, as MSVC code leaves it (callback_entry.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "abi/host_records.h"
#include "plugin/editor_frames.h"

namespace vanisk::cli {

struct PluginEntryPoints {
    ModuleInitEntry init;
    ModuleDeinitEntry deinit;
};

// A module loaded from its library file, as the editor loads Vanisk05.vdf:
// the entry points found by name and the module handle that holds its dialog
// resource.
struct PluginLibrary {
    PluginEntryPoints entryPoints{};
    void* instanceHandle = nullptr;
};

// Throws CliError naming the file when it cannot be loaded or lacks an entry
// point; where libraries cannot be loaded (outside Windows), always throws.
PluginLibrary loadPluginLibrary(const std::string& path);
void freePluginLibrary(const PluginLibrary& library);

// Where the host looks for the module when not told: Vanisk05.vdf in the
// executable's own folder.
std::string defaultPluginLibraryPath();

// A module with its registered filter. One per process.
class PluginModule {
public:
    // The module in this library file.
    explicit PluginModule(const std::string& libraryPath);
    // The plug-in code linked into this program: the same calls, no file.
    explicit PluginModule(PluginEntryPoints linked);
    ~PluginModule();
    PluginModule(const PluginModule&) = delete;
    PluginModule& operator=(const PluginModule&) = delete;

    // The host's copy of the registered definition; the first call loads the
    // module for good.
    const FilterDefinition& definition();

    // The host's records of a module: its copy of the registered definition,
    // whose address is the filter's handle, and the module record the
    // plug-in sees, which leads the register operation to that copy.
    struct Registration {
        FilterDefinition definition;
        bool registered;
    };
    struct ModuleRecord {
        FilterModule record;
        Registration* registration;
    };

private:
    void load();
    void unload();

    std::string libraryPath_;  // empty: linked code
    PluginEntryPoints linked_{};
    PluginLibrary library_{};
    ModuleRecord module_{};
    Registration registration_{};
    bool loaded_ = false;
};

// The fifteen arguments of a Config call: the path and fourteen integers.
struct ConfigArguments {
    std::string path;
    int32_t integers[14];
};

// One instance of the filter, with the activation and frame records the
// editor would keep for it.
class HostInstance {
public:
    // A zero-filled record, then the init callback.
    explicit HostInstance(PluginModule& module);
    // The editor's clone: a byte copy of the original's record and records of
    // its own; no callback runs. The original is then dropped as it stands.
    struct ByteCopy {};
    HostInstance(ByteCopy, const HostInstance& original);
    // Ends a started instance. No instance clean-up callback runs: the
    // filter registers none, and the editor drops a clone's original
    // without one, so a record outside start and end must own nothing.
    ~HostInstance();
    HostInstance(const HostInstance&) = delete;
    HostInstance& operator=(const HostInstance&) = delete;

    // The record the host allocated for the instance (the filter's own).
    void* record() { return record_.data(); }

    // The preview interface the configuration callback sees; none by default.
    void setPreview(PreviewInterface* preview) { activation_.preview = preview; }
    // The configuration callback; returns its result.
    int configure(WindowHandle parent);

    // Runs the script function Config with these arguments.
    void applyConfig(const ConfigArguments& arguments);
    // The script-string callback into a buffer of `length` bytes.
    bool writeScriptString(char* buffer, int length);
    // The line the script-string callback writes.
    std::string configLine();

    // Sets the frame records for frames of this size and calls start;
    // returns its result. A started instance is ended first.
    int start(int32_t width, int32_t height);
    // Runs one frame. The buffers hold width x height pixels, rows from the
    // top of the picture down; the plug-in sees them in editor frames.
    void run(const uint32_t* sourceTopDown, uint32_t* destinationTopDown, uint32_t frameNumber);
    // The end callback, when start was called since the last end.
    void end();

    // The frames of the last run, as the plug-in saw them.
    const FrameRecord& sourceFrame() { return frames_.source(); }
    const FrameRecord& destinationFrame() { return frames_.destination(); }

private:
    void activate();

    FilterDefinition definition_;
    std::vector<uint64_t> record_;  // 8-byte aligned, zero-filled
    FilterActivation activation_{};
    EditorFrames frames_;
    FrameStateInfo frameState_{};
    FilterFunctions functions_{};
    bool started_ = false;
};

}  // namespace vanisk::cli
