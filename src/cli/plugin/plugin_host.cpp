#include "plugin/plugin_host.h"

#include <cstring>
#include <stdexcept>

#include "abi/module.h"
#include "filter/script_line.h"

namespace vanisk::cli {

namespace {

// The host's function table. Its register operation keeps the definition the
// module hands over; it is called from plug-in code, so it must not throw.
FilterDefinition* registeredDefinition = nullptr;

FilterDefinition* VD_CDECL registerFilter(FilterModule* module, FilterDefinition* definition, int definitionSize) {
    if (definition == nullptr || definitionSize < kFilterDefinitionSize) return nullptr;
    definition->module = module;
    registeredDefinition = definition;
    return definition;
}

void VD_CDECL removeFilter(FilterDefinition* definition) {
    if (definition == registeredDefinition) registeredDefinition = nullptr;
}

const FilterFunctions hostFunctions = {registerFilter, removeFilter, {}};

}  // namespace

PluginEntryPoints linkedPluginEntryPoints() { return {VirtualdubFilterModuleInit2, VirtualdubFilterModuleDeinit}; }

PluginModule::PluginModule(PluginEntryPoints entryPoints, void* instanceHandle) : entryPoints_(entryPoints) {
    module_.instanceHandle = instanceHandle;
    if (entryPoints_.init(&module_, &hostFunctions, &version_, &compatibleVersion_) != 0 ||
        registeredDefinition == nullptr) {
        throw std::runtime_error("the plug-in did not register its filter");
    }
    definition_ = registeredDefinition;
}

PluginModule::~PluginModule() { entryPoints_.deinit(&module_, &hostFunctions); }

HostInstance::HostInstance(const FilterDefinition& definition) : definition_(definition) {
    if (definition.instanceDataSize <= 0) throw std::runtime_error("the filter declares no instance size");
    record_.assign((static_cast<std::size_t>(definition.instanceDataSize) + 7) / 8, 0);
    functions_ = hostFunctions;
    activation_.filter = const_cast<FilterDefinition*>(&definition);
    activation_.filterData = record_.data();
    activation_.source = &source_;
    activation_.destination = &destination_;
    activation_.frameState = &frameState_;
    definition_.init(&activation_, &functions_);
}

HostInstance::~HostInstance() { end(); }

void HostInstance::applyConfig(const ConfigArguments& arguments) {
    // The editor hands a string argument as a pointer to the pointer to its characters.
    std::string path = arguments.path;
    char* characters = path.data();
    ScriptValue values[kConfigArgumentCount]{};
    values[0].value.string = &characters;
    for (int i = 0; i < 14; ++i) values[i + 1].value.integer = arguments.integers[i];
    definition_.script->functions[0].function(nullptr, &activation_, values, kConfigArgumentCount);
}

std::string HostInstance::configLine() {
    char buffer[4096];
    buffer[0] = '\0';
    definition_.scriptString(&activation_, &functions_, buffer, static_cast<int>(sizeof buffer));
    return buffer;
}

void HostInstance::pointFrame(FrameRecord& frame, const uint32_t* topDown) {
    // The first stored row is the bottom row of the picture.
    frame.rows = const_cast<uint32_t*>(topDown) + static_cast<std::ptrdiff_t>(frame.height - 1) * frame.width;
}

int HostInstance::start(int32_t width, int32_t height) {
    end();
    for (FrameRecord* frame : {&source_, &destination_}) {
        *frame = FrameRecord{};
        frame->depth = 32;
        frame->width = width;
        frame->height = height;
        frame->pitch = -static_cast<std::ptrdiff_t>(width) * 4;
    }
    activation_.clipX2 = static_cast<uint32_t>(width);
    activation_.clipY2 = static_cast<uint32_t>(height);
    const int result = definition_.start(&activation_, &functions_);
    started_ = true;  // the editor ends an instance whose start it called
    return result;
}

void HostInstance::run(const uint32_t* sourceTopDown, uint32_t* destinationTopDown, uint32_t frameNumber) {
    pointFrame(source_, sourceTopDown);
    pointFrame(destination_, destinationTopDown);
    frameState_.currentFrame = static_cast<int32_t>(frameNumber);
    frameState_.currentSourceFrame = static_cast<int32_t>(frameNumber);
    definition_.run(&activation_, &functions_);
}

void HostInstance::end() {
    if (!started_) return;
    definition_.end(&activation_, &functions_);
    started_ = false;
}

}  // namespace vanisk::cli
