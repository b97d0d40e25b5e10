// The records that the video editor and a filter module exchange.
//
// These are plain structs whose layout, when built for 32-bit Windows, is the
// editor's: every member is a 32-bit pointer or integer, laid out as MSVC does
// (MinGW agrees, so no packing pragma is needed). Callbacks use the C calling
// convention. Native 64-bit builds keep the same member order with native
// pointer sizes; only the 32-bit build talks to the real editor.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(_WIN32) && defined(__i386__)
#define VD_CDECL __cdecl
#else
#define VD_CDECL
#endif

namespace vanisk {

// An opaque window handle (HWND on Windows).
using WindowHandle = void*;

struct FilterDefinition;
struct FilterActivation;
struct FilterFunctions;
struct ScriptValue;

// The host's module record: the filter definition's third member points here.
struct FilterModule {
    FilterModule* next;
    FilterModule* prev;
    void* instanceHandle;  // the module's HINSTANCE: where dialog resource 101 lives
    void* initEntry;
    void* deinitEntry;
};

// The host's frame record; the program's view of it is a FrameBuffer.
struct FrameRecord {
    void* hostOperations;  // the host's own table of operations, never called
    uint32_t* rows;        // first stored row: the bottom row of the picture
    uint32_t* palette;
    int32_t depth;
    int32_t width;
    int32_t height;
    std::ptrdiff_t pitch;  // bytes from one stored row to the next; may be negative
};

// The host's frame-state record. Only the current frame number is read.
struct FrameStateInfo {
    int32_t currentFrame;
    int32_t microsecsPerFrame;
    int32_t currentSourceFrame;
    int32_t microsecsPerSourceFrame;
    int32_t sourceFrameMs;
    int32_t destinationFrameMs;
};

// The editor's preview interface: an abstract class whose virtual table must
// match the host's, so the pure virtuals stand in the host's order, with no
// virtual destructor and no overloads. Methods use the platform's default
// member-call convention (thiscall on 32-bit Windows).
class PreviewInterface {
public:
    virtual long hostSetButtonCallback(void* callback, void* data) = 0;
    virtual long hostSetSampleCallback(void* callback, void* data) = 0;
    virtual bool hostIsPreviewEnabled() = 0;
    virtual void previewToggle(WindowHandle dialog) = 0;
    virtual void hostDisplay(WindowHandle dialog, bool show) = 0;
    virtual void previewRefresh() = 0;
    virtual void previewRestart() = 0;
    virtual void previewStop() = 0;
    virtual void previewBindButton(WindowHandle button) = 0;
    virtual void hostClose() = 0;
    virtual bool hostSampleCurrentFrame() = 0;
    virtual long hostSampleFrames() = 0;

protected:
    // The host owns every preview object; nobody deletes one through this view.
    ~PreviewInterface() = default;
};

// The activation record handed to every callback of an instance.
struct FilterActivation {
    FilterDefinition* filter;
    void* filterData;  // the FilterInstance
    FrameRecord* destination;
    FrameRecord* source;
    void* hostReserved;
    void* hostLast;
    uint32_t clipX1;
    uint32_t clipY1;
    uint32_t clipX2;
    uint32_t clipY2;
    FrameStateInfo* frameState;
    PreviewInterface* preview;
};

using InitCallback = int(VD_CDECL*)(FilterActivation*, const FilterFunctions*);
using DeinitCallback = void(VD_CDECL*)(FilterActivation*, const FilterFunctions*);
using RunCallback = int(VD_CDECL*)(const FilterActivation*, const FilterFunctions*);
using OutputFormatCallback = long(VD_CDECL*)(FilterActivation*, const FilterFunctions*);
using ConfigCallback = int(VD_CDECL*)(FilterActivation*, const FilterFunctions*, WindowHandle);
using DescriptionCallback = void(VD_CDECL*)(const FilterActivation*, const FilterFunctions*, char*);
using StartCallback = int(VD_CDECL*)(FilterActivation*, const FilterFunctions*);
using EndCallback = int(VD_CDECL*)(FilterActivation*, const FilterFunctions*);
using ScriptStringCallback = bool(VD_CDECL*)(FilterActivation*, const FilterFunctions*, char* buffer,
                                             int bufferLength);
using ScriptFunction = void(VD_CDECL*)(void* interpreter, void* activation, ScriptValue* arguments,
                                       int argumentCount);

// One argument of a script call: 16 bytes on the editor, only the third
// member is read (an integer, or a pointer to the pointer to a string).
struct ScriptValue {
    int32_t type;
    void* hostObject;
    union {
        int32_t integer;
        char** string;
    } value;
    void* hostExtra;
};

struct ScriptFunctionEntry {
    ScriptFunction function;
    const char* name;
    const char* argumentList;
};

struct ScriptObject {
    void* nameLookup;
    const ScriptFunctionEntry* functions;
    void* objects;
};

// The filter definition: 18 members, 72 bytes on the editor.
struct FilterDefinition {
    FilterDefinition* next;
    FilterDefinition* prev;
    FilterModule* module;
    const char* name;
    const char* description;
    const char* maker;
    void* privateData;
    int32_t instanceDataSize;
    InitCallback init;
    DeinitCallback deinit;
    RunCallback run;
    OutputFormatCallback outputFormat;
    ConfigCallback configure;
    DescriptionCallback describe;
    StartCallback start;
    EndCallback end;
    const ScriptObject* script;
    ScriptStringCallback scriptString;
};

using RegisterFilterOperation = FilterDefinition*(VD_CDECL*)(FilterModule*, FilterDefinition*, int definitionSize);
using RemoveFilterOperation = void(VD_CDECL*)(FilterDefinition*);

// The host's function table: the first two entries register and remove a filter.
struct FilterFunctions {
    RegisterFilterOperation registerFilter;
    RemoveFilterOperation removeFilter;
    void* hostReserved[5];
};

using ModuleInitEntry = int(VD_CDECL*)(FilterModule*, const FilterFunctions*, int* version, int* compatibleVersion);
using ModuleDeinitEntry = void(VD_CDECL*)(FilterModule*, const FilterFunctions*);

#if defined(_WIN32) && defined(__i386__)
static_assert(sizeof(FilterDefinition) == 72);
static_assert(offsetof(FilterDefinition, instanceDataSize) == 28);
static_assert(offsetof(FilterDefinition, init) == 32);
static_assert(offsetof(FilterDefinition, run) == 40);
static_assert(offsetof(FilterDefinition, configure) == 48);
static_assert(offsetof(FilterDefinition, start) == 56);
static_assert(offsetof(FilterDefinition, script) == 64);
static_assert(offsetof(FilterDefinition, scriptString) == 68);
static_assert(sizeof(ScriptValue) == 16);
static_assert(offsetof(ScriptValue, value) == 8);
static_assert(sizeof(ScriptFunctionEntry) == 12);
static_assert(sizeof(ScriptObject) == 12);
static_assert(sizeof(FilterActivation) == 48);
static_assert(offsetof(FilterActivation, filterData) == 4);
static_assert(offsetof(FilterActivation, destination) == 8);
static_assert(offsetof(FilterActivation, source) == 12);
static_assert(offsetof(FilterActivation, frameState) == 40);
static_assert(offsetof(FilterActivation, preview) == 44);
static_assert(offsetof(FrameRecord, rows) == 4);
static_assert(offsetof(FrameRecord, width) == 16);
static_assert(offsetof(FrameRecord, height) == 20);
static_assert(offsetof(FrameRecord, pitch) == 24);
static_assert(offsetof(FilterModule, instanceHandle) == 8);
static_assert(sizeof(void*) == 4);
#endif

}  // namespace vanisk
