#include "plugin/callback_entry.h"

#if defined(__i386__)

namespace vanisk::cli {

namespace {

// The registers the plug-in must give back, as the trampoline saw them just
// before the call and just after it; the x87 control word fills the low half
// of its word.
struct RegisterWords {
    uint32_t ebx, esi, edi, ebp, esp, x87ControlWord, mxcsr;
};

struct CallState {
    RegisterWords before;
    RegisterWords after;
};
static_assert(sizeof(CallState) == 56);

// The six low bits of MXCSR are sticky exception flags, which any
// arithmetic may raise; only the control bits (masks, rounding, flush to
// zero, denormals are zero) belong to the caller.
constexpr uint32_t kMxcsrControlBits = 0xffc0u;

CallbackEntryFindings findings;

}  // namespace

}  // namespace vanisk::cli

extern "C" uint32_t vanisk_enter_misaligned(const void* function, const uint32_t* arguments, uint32_t count,
                                            void* state);

// vanisk_enter_misaligned(function, arguments, count, state): copies the
// arguments onto a stack that leaves esp 4 bytes past a 16-byte boundary at
// the callee's first instruction, calls, and records the registers around the
// call. The trampoline finds its own frame again through a word of its own,
// not through ebp, so a plug-in that breaks ebp or esp is reported rather than
// taking the host down with it; the word keeps the frame of an outer call,
// for callbacks the plug-in makes the host run (preview restarts) nest.
asm(R"(
    .data
    .balign 4
_vanisk_trampoline_frame:
    .long 0
    .text
    .globl _vanisk_enter_misaligned
_vanisk_enter_misaligned:
    .intel_syntax noprefix
    push ebp
    mov ebp, esp
    push ebx
    push esi
    push edi
    push dword ptr [_vanisk_trampoline_frame]
    mov dword ptr [_vanisk_trampoline_frame], ebp
    mov ecx, dword ptr [ebp+16]
    lea edx, [ecx*4]
    sub esp, edx
    and esp, -16
    sub esp, 8
    mov esi, dword ptr [ebp+12]
    mov edi, esp
    cld
    rep movsd
    mov eax, dword ptr [ebp+20]
    mov dword ptr [eax], ebx
    mov dword ptr [eax+4], esi
    mov dword ptr [eax+8], edi
    mov dword ptr [eax+12], ebp
    mov dword ptr [eax+16], esp
    fnstcw word ptr [eax+20]
    stmxcsr dword ptr [eax+24]
    call dword ptr [ebp+8]
    mov ecx, dword ptr [_vanisk_trampoline_frame]
    mov edx, dword ptr [ecx+20]
    mov dword ptr [edx+28], ebx
    mov dword ptr [edx+32], esi
    mov dword ptr [edx+36], edi
    mov dword ptr [edx+40], ebp
    mov dword ptr [edx+44], esp
    fnstcw word ptr [edx+48]
    stmxcsr dword ptr [edx+52]
    mov ebp, ecx
    lea esp, [ebp-16]
    pop dword ptr [_vanisk_trampoline_frame]
    pop edi
    pop esi
    pop ebx
    pop ebp
    ret
    .att_syntax prefix
)");

namespace vanisk::cli {

uint32_t enterAtMisalignedStack(const void* function, const uint32_t* arguments, uint32_t count) {
    CallState state{};
    const uint32_t result = vanisk_enter_misaligned(function, arguments, count, &state);
    ++findings.calls;
    // The call pushed the return address: the callee began 4 bytes lower.
    if ((state.before.esp - 4) % 16 == 4) ++findings.misalignedEntries;
    const RegisterWords& before = state.before;
    const RegisterWords& after = state.after;
    if (after.ebx != before.ebx) findings.changed |= kChangedEbx;
    if (after.esi != before.esi) findings.changed |= kChangedEsi;
    if (after.edi != before.edi) findings.changed |= kChangedEdi;
    if (after.ebp != before.ebp) findings.changed |= kChangedEbp;
    if (after.esp != before.esp) findings.changed |= kChangedEsp;
    if (after.x87ControlWord != before.x87ControlWord) findings.changed |= kChangedX87ControlWord;
    if ((after.mxcsr & kMxcsrControlBits) != (before.mxcsr & kMxcsrControlBits)) findings.changed |= kChangedMxcsr;
    return result;
}

const CallbackEntryFindings& callbackEntryFindings() { return findings; }

}  // namespace vanisk::cli

#endif
