#include "plugin/plugin_host.h"

#include <cstring>
#include <stdexcept>

#include "plugin/callback_entry.h"

namespace vanisk::cli {

namespace {

// The editor's size of the definition record: 18 members of 32 bits.
constexpr int kEditorDefinitionSize = 72;

// The script function the host runs: Config, a path and fourteen integers.
constexpr const char* kConfigFunctionName = "Config";
constexpr const char* kConfigArgumentList = "0siiiiiiiiiiiiii";
constexpr int kConfigArgumentCount = 15;

// The host's function table. Both operations are called from plug-in code,
// so they must not throw. Registration copies the definition into the
// host's zeroed record, as the editor does, and hands back that copy as the
// filter's handle; the plug-in's own record is never written.
FilterDefinition* VD_CDECL registerFilter(FilterModule* module, FilterDefinition* definition, int definitionSize) {
    if (module == nullptr || definition == nullptr || definitionSize < kEditorDefinitionSize) return nullptr;
    PluginModule::Registration& registration = *reinterpret_cast<PluginModule::ModuleRecord*>(module)->registration;
    std::memset(static_cast<void*>(&registration.definition), 0, sizeof registration.definition);
    // The record's size in this build: 72 bytes on 32-bit Windows, where the
    // editor copies as many; natively the same members with wider pointers.
    std::memcpy(static_cast<void*>(&registration.definition), definition, sizeof registration.definition);
    registration.definition.next = nullptr;
    registration.definition.prev = nullptr;
    registration.definition.module = module;
    registration.registered = true;
    return &registration.definition;
}

void VD_CDECL removeFilter(FilterDefinition* handle) {
    if (handle != nullptr) reinterpret_cast<PluginModule::Registration*>(handle)->registered = false;
}

const FilterFunctions hostFunctions = {registerFilter, removeFilter, {}};

const ScriptFunctionEntry* findConfigFunction(const FilterDefinition& definition) {
    if (definition.script == nullptr || definition.script->functions == nullptr) return nullptr;
    for (const ScriptFunctionEntry* entry = definition.script->functions; entry->function != nullptr; ++entry) {
        if (entry->name != nullptr && std::strcmp(entry->name, kConfigFunctionName) == 0 &&
            entry->argumentList != nullptr && std::strcmp(entry->argumentList, kConfigArgumentList) == 0) {
            return entry;
        }
    }
    return nullptr;
}

}  // namespace

PluginModule::PluginModule(const std::string& libraryPath) : libraryPath_(libraryPath) {
    // The editor's start-up scan: the module is looked at and let go again.
    load();
    unload();
}

PluginModule::PluginModule(PluginEntryPoints linked) : linked_(linked) {
    load();
    unload();
}

PluginModule::~PluginModule() {
    if (loaded_) unload();
}

const FilterDefinition& PluginModule::definition() {
    if (!loaded_) load();
    return registration_.definition;
}

void PluginModule::load() {
    library_ = libraryPath_.empty() ? PluginLibrary{linked_, nullptr} : loadPluginLibrary(libraryPath_);
    module_ = ModuleRecord{};
    module_.record.instanceHandle = library_.instanceHandle;
    module_.record.initEntry = reinterpret_cast<void*>(library_.entryPoints.init);
    module_.record.deinitEntry = reinterpret_cast<void*>(library_.entryPoints.deinit);
    module_.registration = &registration_;
    registration_ = Registration{};
    int version = 0;
    int compatibleVersion = 0;
    const int result =
        enterPlugin(library_.entryPoints.init, &module_.record, &hostFunctions, &version, &compatibleVersion);
    if (result != 0 || !registration_.registered) {
        if (!libraryPath_.empty()) freePluginLibrary(library_);
        throw std::runtime_error("the plug-in did not register its filter");
    }
    loaded_ = true;
}

void PluginModule::unload() {
    enterPlugin(library_.entryPoints.deinit, &module_.record, &hostFunctions);
    if (!libraryPath_.empty()) freePluginLibrary(library_);
    loaded_ = false;
}

HostInstance::HostInstance(PluginModule& module) : definition_(module.definition()) {
    if (definition_.instanceDataSize <= 0) throw std::runtime_error("the filter declares no instance size");
    record_.assign((static_cast<std::size_t>(definition_.instanceDataSize) + 7) / 8, 0);
    activate();
    enterPlugin(definition_.init, &activation_, &functions_);
}

HostInstance::HostInstance(ByteCopy, const HostInstance& original)
    : definition_(original.definition_), record_(original.record_) {
    activate();
    activation_.preview = original.activation_.preview;
}

HostInstance::~HostInstance() { end(); }

void HostInstance::activate() {
    functions_ = hostFunctions;
    activation_.filter = &definition_;
    activation_.filterData = record_.data();
    activation_.source = &frames_.source();
    activation_.destination = &frames_.destination();
    activation_.frameState = &frameState_;
}

int HostInstance::configure(WindowHandle parent) {
    return enterPlugin(definition_.configure, &activation_, &functions_, parent);
}

void HostInstance::applyConfig(const ConfigArguments& arguments) {
    const ScriptFunctionEntry* config = findConfigFunction(definition_);
    if (config == nullptr) throw std::runtime_error("the filter has no script function Config(s, 14 x i)");
    // The editor hands a string argument as a pointer to the pointer to its characters.
    std::string path = arguments.path;
    char* characters = path.data();
    ScriptValue values[kConfigArgumentCount]{};
    values[0].value.string = &characters;
    for (int i = 0; i < 14; ++i) values[i + 1].value.integer = arguments.integers[i];
    enterPlugin(config->function, static_cast<void*>(nullptr), static_cast<void*>(&activation_), values,
                kConfigArgumentCount);
}

bool HostInstance::writeScriptString(char* buffer, int length) {
    return enterPlugin(definition_.scriptString, &activation_, &functions_, buffer, length);
}

std::string HostInstance::configLine() {
    char buffer[4096];
    buffer[0] = '\0';
    writeScriptString(buffer, static_cast<int>(sizeof buffer));
    return buffer;
}

int HostInstance::start(int32_t width, int32_t height) {
    end();
    frames_.resize(width, height);
    activation_.clipX1 = 0;
    activation_.clipY1 = 0;
    activation_.clipX2 = static_cast<uint32_t>(width);
    activation_.clipY2 = static_cast<uint32_t>(height);
    const int result = enterPlugin(definition_.start, &activation_, &functions_);
    started_ = true;  // the editor ends an instance whose start it called, whatever the start said
    return result;
}

void HostInstance::run(const uint32_t* sourceTopDown, uint32_t* destinationTopDown, uint32_t frameNumber) {
    frames_.load(sourceTopDown);
    frames_.takeNextDestination();
    frameState_.currentFrame = static_cast<int32_t>(frameNumber);
    frameState_.currentSourceFrame = static_cast<int32_t>(frameNumber);
    enterPlugin(definition_.run, static_cast<const FilterActivation*>(&activation_),
                static_cast<const FilterFunctions*>(&functions_));
    frames_.store(destinationTopDown);
}

void HostInstance::end() {
    if (!started_) return;
    enterPlugin(definition_.end, &activation_, &functions_);
    started_ = false;
}

}  // namespace vanisk::cli
