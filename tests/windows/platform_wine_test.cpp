// The Windows side of the platform layer, run under Wine:
//   vanisk_platform_wine_test.exe
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "filter/host_paths.h"
#include "platform/platform.h"
#include "wine_test_support.h"

namespace {

using namespace vanisk;

// Works out the expected folder separately from the platform layer it is compared with. The
// closing backslash is kept: C:\t\a.exe gives C:\t\.
std::string executableFolder() {
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder(path, length);
    return folder.substr(0, folder.find_last_of('\\') + 1);
}

// Opened in binary mode, so that a carriage return in the file would show up in the comparison. A
// file that cannot be opened reads as empty text.
std::string readWhole(const std::string& path) {
    std::string bytes;
    if (FILE* file = std::fopen(path.c_str(), "rb")) {
        char buffer[256];
        for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;) bytes.append(buffer, got);
        std::fclose(file);
    }
    return bytes;
}

void checkHostFolder() {
    char folder[1024];
    WCHECK(platform::hostFolder(folder, sizeof folder));
    WCHECK_TEXT(folder, executableFolder());
    WCHECK(!platform::hostFolder(folder, 4));  // does not fit: refused, not cut
    // The buffer still held the folder from the first call, so this shows that a refusal empties
    // it and leaves no stale path.
    WCHECK_TEXT(folder, "");
    WCHECK_EQ(platform::pathSeparator(), '\\');
    char help[1024];
    // The relative path is given with forward slashes, and the result must carry the separator of
    // this system.
    WCHECK(composeHostPath(help, sizeof help, "plugins/vanisk/Vanisk.html"));
    WCHECK_TEXT(help, executableFolder() + "plugins\\vanisk\\Vanisk.html");
}

void checkNoiseSeed() {
    // The largest 32-bit value, 2 to the power 32 minus 1. Parsing through a signed 32-bit long
    // would stop at 2147483647.
    SetEnvironmentVariableA("VANISK_SEED", "4294967295");
    WCHECK_EQ(platform::noiseSeed(), 4294967295u);
    // Starts with digits but does not end with them: the whole text must be refused, not read as
    // 12.
    SetEnvironmentVariableA("VANISK_SEED", "12x");
    // Read before the call, so the seed cannot be smaller. The 5 seconds of slack cover a clock
    // that ticks between the two readings.
    const uint32_t now = static_cast<uint32_t>(std::time(nullptr));
    const uint32_t seed = platform::noiseSeed();
    WCHECK(seed >= now && seed <= now + 5);  // not a number: the calendar time
    SetEnvironmentVariableA("VANISK_SEED", nullptr);
}

void checkTraceFile() {
    const std::string folder = vanisk::wine_test::temporaryFolder("vanisk-wine-trace");
    const std::string path = folder + "trace.txt";
    {
        // The old text has 32 bytes and the new one 23, so without truncation 9 old bytes would
        // remain and the comparison would fail.
        FILE* old = std::fopen(path.c_str(), "wb");
        std::fputs("an older and much longer trace\r\n", old);
        std::fclose(old);
    }
    SetEnvironmentVariableA("VANISK_TRACE", path.c_str());
    std::FILE* trace = platform::openTraceFile();
    WCHECK(trace != nullptr);
    if (trace != nullptr) {
        std::fputs("Frame 1\nScene Change 0\n", trace);
        std::fclose(trace);
    }
    // Truncated, and the same bytes as on every other system: no CR added.
    WCHECK_TEXT(readWhole(path), "Frame 1\nScene Change 0\n");

    SetEnvironmentVariableA("VANISK_TRACE", folder.c_str());
    trace = platform::openTraceFile();
    WCHECK(trace == nullptr);  // a folder is no trace file
    if (trace != nullptr) std::fclose(trace);

    const std::string target = folder + "target.txt";
    const std::string link = folder + "planted.txt";
    FILE* targetFile = std::fopen(target.c_str(), "wb");
    std::fputs("keep", targetFile);
    std::fclose(targetFile);
    // The folder is kept between runs, and a link left by an earlier one would make the creation
    // below fail. Deleting it removes the link, not its target.
    DeleteFileA(link.c_str());
    // Creating a link can need a privilege that the account lacks, so a failure here only prints a
    // note and does not count as a failed check.
    if (CreateSymbolicLinkA(link.c_str(), target.c_str(), 0)) {
        SetEnvironmentVariableA("VANISK_TRACE", link.c_str());
        // Windows refuses the link itself; Wine shows no reparse point and
        // replaces the link instead. Either way the write never reaches the target.
        trace = platform::openTraceFile();
        if (trace != nullptr) {
            std::fputs("redirected?", trace);
            std::fclose(trace);
        }
        WCHECK_TEXT(readWhole(target), "keep");
    } else {
        std::printf("note: this system made no symbolic link; the link case is not checked\n");
    }

    // A valid relative name apart from its length. Cutting it would open a different file in the
    // working directory.
    const std::string tooLong(1500, 'a');
    SetEnvironmentVariableA("VANISK_TRACE", tooLong.c_str());
    trace = platform::openTraceFile();
    WCHECK(trace == nullptr);  // not cut to another name
    if (trace != nullptr) std::fclose(trace);
    SetEnvironmentVariableA("VANISK_TRACE", nullptr);
}

}  // namespace

int main() {
    const struct {
        const char* name;
        void (*run)();
    } cases[] = {{"host folder", checkHostFolder}, {"noise seed", checkNoiseSeed}, {"trace file", checkTraceFile}};
    for (const auto& c : cases) {
        // Compares the running total before and after, so that failures of earlier cases are not
        // charged to this one.
        const int failedBefore = vanisk::wine_test::failedChecks();
        c.run();
        std::printf("%s: %s\n", vanisk::wine_test::failedChecks() == failedBefore ? "ok" : "FAILED", c.name);
    }
    std::printf("checks: %d passed, %d failed\n", vanisk::wine_test::passedChecks(), vanisk::wine_test::failedChecks());
    return vanisk::wine_test::failedChecks() == 0 ? 0 : 1;
}
