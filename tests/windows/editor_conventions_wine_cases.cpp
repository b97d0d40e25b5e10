// The editor's conventions that a plug-in might get wrong without noticing
// under a friendlier host, played on the real module by the host library:
// frame layout, an end after a failed start, clones by byte copy, and plug-in
// code entered at a stack aligned to 4 bytes only.
#include <windows.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "dialog_wine_cases.h"
#include "plugin/callback_entry.h"

// Callees that break the rules on purpose, to show that the entry check
// sees it. Each flip of a control word is undone by the next call.
extern "C" uint32_t wine_test_entry_esp();
// These four registers belong to the caller under the 32-bit C convention. Called straight from
// C++, this would ruin the calling function, so it is entered only through enterPlugin.
extern "C" void wine_test_clobber_callee_saved();
// Declared with the C convention, where the caller removes the argument, but `ret 4` removes it as
// well, so esp comes back 4 bytes too high.
extern "C" void wine_test_pop_argument(uint32_t);
// The mask 0x6000 covers the rounding-control bits of MXCSR, and 0x0c00 below covers those of the
// x87 control word. With xor, a second call restores the first value.
extern "C" void wine_test_flip_mxcsr();
extern "C" void wine_test_flip_x87_control_word();
// The labels carry the leading underscore that 32-bit Windows puts before C names. The block
// returns to AT&T syntax at its end, because the assembler reads the compiler's own code after it.
asm(R"(
    .text
    .intel_syntax noprefix
_wine_test_entry_esp:
    mov eax, esp
    ret
_wine_test_clobber_callee_saved:
    mov ebx, 0x11111111
    mov esi, 0x22222222
    mov edi, 0x33333333
    mov ebp, 0x44444444
    ret
_wine_test_pop_argument:
    ret 4
_wine_test_flip_mxcsr:
    sub esp, 4
    stmxcsr dword ptr [esp]
    xor dword ptr [esp], 0x6000
    ldmxcsr dword ptr [esp]
    add esp, 4
    ret
_wine_test_flip_x87_control_word:
    sub esp, 4
    fnstcw word ptr [esp]
    xor word ptr [esp], 0x0c00
    fldcw word ptr [esp]
    add esp, 4
    ret
    .att_syntax prefix
)");

namespace vanisk::wine_test {

namespace {

constexpr int kWidth = 33;  // 132 bytes a row: the editor pads it to 144
constexpr int kHeight = 21;
// The position counts from the left and top edges. With the 6 x 5 bitmap the logo covers columns 7
// to 12 and rows 4 to 8.
constexpr int kLogoX = 7;
constexpr int kLogoY = 4;

// A black bitmap of 6 x 5 and a mask with one masked pixel inside.
std::string writeSet(const char* folderName) {
    const std::string folder = temporaryFolder(folderName);
    // Index 14 in a row of 6 is row 2, column 2 (2 * 6 + 2). Both files use the same index, so the
    // mask marks exactly the pixel that differs in the black bitmap.
    writeBmp(folder + "conventions0.bmp", 6, 5, 0x101010, {{14, 0x402020}});
    writeBmp(folder + "conventions2.bmp", 6, 5, 0, {{14, 0xffffff}});
    return folder + "conventions0.bmp";
}

cli::ConfigArguments configFor(const std::string& path) {
    return {path, {1, 1, kLogoX, kLogoY, 0, 0, 0, 0, 0, 661800, 332810, 230, 0, 10}};
}

// A repeatable picture that differs from frame to frame: pixel 0 is 0 in frame 0 and 40503 in
// frame 1. The products may wrap, which is harmless for unsigned values, and the mask keeps the
// top byte zero.
std::vector<uint32_t> pictureOf(uint32_t frame) {
    std::vector<uint32_t> picture(kWidth * kHeight);
    for (std::size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<uint32_t>(i * 2654435761u + frame * 40503u) & 0xffffff;
    return picture;
}

// The pitch counts bytes, not pixels, so the step is made on a byte pointer. Row 0 is the bottom
// row of the picture.
const uint32_t* storedRow(const FrameRecord& frame, int row) {
    return reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(frame.rows) + row * frame.pitch);
}

bool insideLogo(int column, int rowFromTop) {
    return column >= kLogoX && column < kLogoX + 6 && rowFromTop >= kLogoY && rowFromTop < kLogoY + 5;
}

// Joins the output of all frames, numbered from 0, into one vector, so that two runs can be
// compared with a single ==.
std::vector<uint32_t> runFrames(cli::HostInstance& instance, int frames) {
    std::vector<uint32_t> all;
    std::vector<uint32_t> output(kWidth * kHeight);
    for (int frame = 0; frame < frames; ++frame) {
        // The temporary picture lives until the end of this full expression, so its data stays
        // valid during the call.
        instance.run(pictureOf(static_cast<uint32_t>(frame)).data(), output.data(), static_cast<uint32_t>(frame));
        all.insert(all.end(), output.begin(), output.end());
    }
    return all;
}

}  // namespace

void checkEditorFrames(cli::PluginModule& plugin) {
    // A fixed seed makes the run repeatable. It is removed again at the end so that it does not
    // reach later cases.
    SetEnvironmentVariableA("VANISK_SEED", "5");
    cli::HostInstance instance(plugin);
    instance.applyConfig(configFor(writeSet("vanisk-wine-frames")));
    WCHECK_EQ(instance.start(kWidth, kHeight), 0);
    WCHECK_EQ(instance.sourceFrame().pitch, 144);
    WCHECK_EQ(instance.destinationFrame().pitch, 144);

    // Null matches no real buffer, so the comparison below first means something in the second
    // frame.
    const uint32_t* lastDestination = nullptr;
    std::vector<uint32_t> output(kWidth * kHeight);
    for (uint32_t frame = 0; frame < 3; ++frame) {
        const std::vector<uint32_t> picture = pictureOf(frame);
        instance.run(picture.data(), output.data(), frame);
        const FrameRecord& source = instance.sourceFrame();
        const FrameRecord& destination = instance.destinationFrame();
        WCHECK(destination.rows != source.rows);
        WCHECK(destination.rows != lastDestination);  // recycled in turn, not reused at once
        lastDestination = destination.rows;
        int sourceChanged = 0;
        int paddingWritten = 0;
        int outsideChanged = 0;
        for (int row = 0; row < kHeight; ++row) {
            // The stored frame runs bottom-up while `picture` and `output` run top-down: stored
            // row 0 is row 20 of the picture.
            const int rowFromTop = kHeight - 1 - row;
            for (int column = 0; column < kWidth; ++column) {
                const uint32_t given = picture[static_cast<std::size_t>(rowFromTop * kWidth + column)];
                if (storedRow(source, row)[column] != given) ++sourceChanged;
                // Pixels inside the logo are left out of the count, since the filter may change
                // them. Outside it the output must equal the input exactly.
                if (!insideLogo(column, rowFromTop) && output[static_cast<std::size_t>(rowFromTop * kWidth + column)] != given) {
                    ++outsideChanged;
                }
            }
            // A row of 144 bytes holds 36 pixels, so columns 33 to 35 are padding. They must still
            // hold the marker value after the run.
            for (int column = kWidth; column < 36; ++column) {
                if (storedRow(destination, row)[column] != cli::kUnwrittenPixel) ++paddingWritten;
            }
        }
        WCHECK_EQ(sourceChanged, 0);
        WCHECK_EQ(paddingWritten, 0);
        WCHECK_EQ(outsideChanged, 0);
    }
    instance.end();
    SetEnvironmentVariableA("VANISK_SEED", nullptr);
}

void checkEndAfterFailedStart(cli::PluginModule& plugin) {
    const std::string path = writeSet("vanisk-wine-failed-start");
    cli::HostInstance instance(plugin);
    // Cutting 5 characters removes "0.bmp", so the name becomes "conventionsmissing0.bmp" in the
    // same folder, a file that writeSet does not create.
    instance.applyConfig(configFor(path.substr(0, path.size() - 5) + "missing0.bmp"));
    WCHECK_EQ(instance.start(kWidth, kHeight), 1);
    instance.end();  // the editor's end after the failed start
    // The end must leave no bitmap or table block in the record, because the same record is
    // configured and started again below.
    WCHECK(ownsNoBlock(*static_cast<FilterInstance*>(instance.record())));
    instance.applyConfig(configFor(path));
    WCHECK_EQ(instance.start(kWidth, kHeight), 0);
    WCHECK(runFrames(instance, 2).size() == 2u * kWidth * kHeight);
}

void checkCloneByByteCopy(cli::PluginModule& plugin) {
    // Both runs need the same seed: the clone's frames are compared with the plain instance's
    // frames value by value.
    SetEnvironmentVariableA("VANISK_SEED", "9");
    const std::string path = writeSet("vanisk-wine-clone");
    cli::HostInstance plain(plugin);
    plain.applyConfig(configFor(path));
    WCHECK_EQ(plain.start(kWidth, kHeight), 0);
    const std::vector<uint32_t> expected = runFrames(plain, 3);
    plain.end();

    // Kept on the heap so that it can be destroyed before the clone starts. It is configured but
    // not started when its bytes are copied.
    auto original = std::make_unique<cli::HostInstance>(plugin);
    original->applyConfig(configFor(path));
    cli::HostInstance clone(cli::HostInstance::ByteCopy{}, *original);
    original.reset();  // dropped without a callback
    WCHECK_EQ(clone.start(kWidth, kHeight), 0);
    WCHECK(runFrames(clone, 3) == expected);
    SetEnvironmentVariableA("VANISK_SEED", nullptr);
}

// Makes no calls of its own: it reads the totals gathered since the program began, so it needs the
// earlier cases to have run first.
void checkCallbackEntry(cli::PluginModule&) {
    const cli::CallbackEntryFindings& findings = cli::callbackEntryFindings();
    std::printf("%u calls into the plug-in, %u at a stack 4 bytes past a 16-byte boundary\n", findings.calls,
                findings.misalignedEntries);
    WCHECK(findings.calls > 50);
    // Equal counts mean that no call came in at a friendlier alignment, which could have hidden a
    // wrong assumption about the stack.
    WCHECK_EQ(findings.misalignedEntries, findings.calls);
    // Each bit names what some call did not give back (callback_entry.h).
    WCHECK_EQ(findings.changed, 0);
}

void checkEntryCheckSeesBrokenRules(cli::PluginModule&) {
    const cli::CallbackEntryFindings& findings = cli::callbackEntryFindings();
    // `findings` refers to the live totals, so the earlier value has to be copied before the next
    // call.
    const uint32_t changedBefore = findings.changed;
    // The callee returns esp as it finds it on entry, which confirms the misalignment
    // independently of the counter. It breaks no rule, so the next check expects no new bit.
    WCHECK_EQ(cli::enterPlugin(wine_test_entry_esp) % 16, 4u);
    WCHECK_EQ(findings.changed, changedBefore);
    cli::enterPlugin(wine_test_clobber_callee_saved);
    // The mask picks the four register bits, and all of them must be set. One missed register
    // fails the check, while other bits do not matter.
    WCHECK_EQ(findings.changed & (cli::kChangedEbx | cli::kChangedEsi | cli::kChangedEdi | cli::kChangedEbp),
              cli::kChangedEbx | cli::kChangedEsi | cli::kChangedEdi | cli::kChangedEbp);
    cli::enterPlugin(wine_test_pop_argument, 7u);
    WCHECK(findings.changed & cli::kChangedEsp);
    // Called twice so that the rounding mode is back to normal for the code that follows. The
    // recorded bit stays set although the second call undoes the change.
    cli::enterPlugin(wine_test_flip_mxcsr);
    cli::enterPlugin(wine_test_flip_mxcsr);
    WCHECK(findings.changed & cli::kChangedMxcsr);
    cli::enterPlugin(wine_test_flip_x87_control_word);
    cli::enterPlugin(wine_test_flip_x87_control_word);
    WCHECK(findings.changed & cli::kChangedX87ControlWord);
}

}  // namespace vanisk::wine_test
