// How the host enters plug-in code: every entry point, callback and script
// function is called through enterPlugin.
//
// The editor is built with MSVC, whose 32-bit code keeps the stack aligned to
// 4 bytes only, while GCC's code assumes 16. On 32-bit Windows a plug-in that
// relies on the alignment works under a GCC-built host and fails in the
// editor, so there the call goes through a small trampoline that enters the
// plug-in at a stack 4 bytes past a 16-byte boundary. The trampoline also
// notes whether the plug-in gave back the x87 control word, the control bits
// of MXCSR, esp and the callee-saved registers as they were, which the
// editor's own code takes for granted. Elsewhere the call is a plain one.
#pragma once

#include <cstdint>
#include <type_traits>

namespace vanisk::cli {

// What the trampoline saw, summed over every call since the program started.
struct CallbackEntryFindings {
    uint32_t calls = 0;
    uint32_t misalignedEntries = 0;  // entered at a stack 4 bytes past a 16-byte boundary
    uint32_t changed = 0;            // kChanged... bits: what some call did not give back
};

constexpr uint32_t kChangedEbx = 1u << 0;
constexpr uint32_t kChangedEsi = 1u << 1;
constexpr uint32_t kChangedEdi = 1u << 2;
constexpr uint32_t kChangedEbp = 1u << 3;
constexpr uint32_t kChangedEsp = 1u << 4;
constexpr uint32_t kChangedX87ControlWord = 1u << 5;
constexpr uint32_t kChangedMxcsr = 1u << 6;

#if defined(_WIN32) && defined(__i386__)

// Calls `function` (C calling convention) with `count` 32-bit arguments at a
// misaligned stack; returns what it left in eax. Records its findings.
uint32_t enterAtMisalignedStack(const void* function, const uint32_t* arguments, uint32_t count);

const CallbackEntryFindings& callbackEntryFindings();

template <typename Value>
uint32_t asArgumentWord(Value value) {
    static_assert(sizeof(Value) <= 4);
    if constexpr (std::is_pointer_v<Value>) {
        return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(value));
    } else {
        return static_cast<uint32_t>(value);
    }
}

template <typename Result, typename... Parameters, typename... Arguments>
Result enterPlugin(Result (*function)(Parameters...), Arguments... arguments) {
    static_assert(sizeof...(Parameters) == sizeof...(Arguments));
    const uint32_t words[] = {asArgumentWord(static_cast<Parameters>(arguments))..., 0u};
    const uint32_t result =
        enterAtMisalignedStack(reinterpret_cast<const void*>(function), words, sizeof...(Parameters));
    if constexpr (std::is_void_v<Result>) {
        return;
    } else if constexpr (std::is_same_v<Result, bool>) {
        return (result & 0xffu) != 0;  // a bool comes back in al alone
    } else {
        return static_cast<Result>(result);
    }
}

#else

template <typename Result, typename... Parameters, typename... Arguments>
Result enterPlugin(Result (*function)(Parameters...), Arguments... arguments) {
    return function(static_cast<Parameters>(arguments)...);
}

#endif

}  // namespace vanisk::cli
