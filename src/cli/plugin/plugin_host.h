// The editor's side of the filter contract, as the vanisk host plays it.
//
// The host reaches the plug-in only through the module's two entry points,
// the filter definition that registration hands over and the callbacks it
// names, exactly as the video editor does.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "abi/host_records.h"

namespace vanisk::cli {

struct PluginEntryPoints {
    ModuleInitEntry init;
    ModuleDeinitEntry deinit;
};

// The entry points of the plug-in code linked into this executable.
PluginEntryPoints linkedPluginEntryPoints();

// A plug-in module loaded from its library file, as the editor loads
// Vanisk05.vdf: the entry points found by name and the module handle that
// holds its dialog resource. The library stays loaded for the process.
struct PluginLibrary {
    PluginEntryPoints entryPoints;
    void* instanceHandle;
};

// Throws CliError naming the file when it cannot be loaded or lacks an entry
// point; where libraries cannot be loaded (outside Windows), always throws.
PluginLibrary loadPluginLibrary(const std::string& path);

// Where the host looks for the module when not told: Vanisk05.vdf in the
// executable's own folder.
std::string defaultPluginLibraryPath();

// A loaded module with its registered filter. One per process.
class PluginModule {
public:
    explicit PluginModule(PluginEntryPoints entryPoints, void* instanceHandle = nullptr);
    ~PluginModule();
    PluginModule(const PluginModule&) = delete;
    PluginModule& operator=(const PluginModule&) = delete;

    const FilterDefinition& definition() const { return *definition_; }
    int version() const { return version_; }
    int compatibleVersion() const { return compatibleVersion_; }

private:
    PluginEntryPoints entryPoints_;
    FilterModule module_{};
    FilterDefinition* definition_ = nullptr;
    int version_ = 0;
    int compatibleVersion_ = 0;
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
    explicit HostInstance(const FilterDefinition& definition);
    ~HostInstance();
    HostInstance(const HostInstance&) = delete;
    HostInstance& operator=(const HostInstance&) = delete;

    // The record the host allocated for the instance (the filter's own).
    void* record() { return record_.data(); }
    const FilterDefinition& definition() const { return definition_; }

    // Runs the script function Config with these arguments.
    void applyConfig(const ConfigArguments& arguments);
    // The line the script-string callback writes.
    std::string configLine();

    // Sets the frame records for frames of this size and calls start;
    // returns its result. A started instance is ended first.
    int start(int32_t width, int32_t height);
    // Runs one frame. The buffers hold width x height pixels, rows from the
    // top of the picture down; the plug-in sees them bottom-up through a
    // negative pitch, as the editor stores frames.
    void run(const uint32_t* sourceTopDown, uint32_t* destinationTopDown, uint32_t frameNumber);
    void end();
    bool started() const { return started_; }

    // An activation record for frames of this size, for host-side checks.
    const FilterActivation& activation() const { return activation_; }

private:
    void pointFrame(FrameRecord& frame, const uint32_t* topDown);

    const FilterDefinition& definition_;
    std::vector<uint64_t> record_;  // 8-byte aligned, zero-filled
    FilterActivation activation_{};
    FrameRecord source_{};
    FrameRecord destination_{};
    FrameStateInfo frameState_{};
    FilterFunctions functions_{};
    bool started_ = false;
};

}  // namespace vanisk::cli
