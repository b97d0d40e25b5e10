// No file is ever destroyed by mistake, and none is left behind: an
// existing output needs -y, a read-only one is kept even then, a link is
// written through, and whatever ends a run (SIGKILL, the file size limit)
// leaves no temporary file.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "cli/video/recording_fixtures.h"

namespace vanisk::test {
namespace {

const std::string kOld = "an older file, to be kept";

// The three commands that write a file, each with its input ready.
struct Writer {
    const char* name;
    const char* output;
    std::vector<std::string> arguments;  // before the two file names
};

std::vector<Writer> writers(const std::string& logo) {
    return {
        {"run", "out.mp4", {"run", "--logo", logo}},
        {"run --raw", "out.bgra", {"run", "--logo", logo, "--raw", "64x48"}},
        {"preview", "out.png", {"preview", "--logo", logo, "--frame", "0"}},
    };
}

std::string inputFor(const Writer& writer, const TempFolder& folder) {
    return std::string(writer.name) == "run --raw" ? folder.file("in.bgra") : folder.file("in.mp4");
}

void makeInputs(const TempFolder& folder) {
    makeClip(folder.file("in.mp4"), 2);
    const std::string frames = decodeFrames(folder.file("in.mp4"));
    writeFile(folder.file("in.bgra"), std::vector<uint8_t>(frames.begin(), frames.end()));
}

CommandResult runWriter(const Writer& writer, const TempFolder& folder, const std::vector<std::string>& extra,
                        const std::string& output) {
    std::vector<std::string> arguments = writer.arguments;
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    arguments.insert(arguments.end(), {inputFor(writer, folder), output});
    return runVanisk(arguments);
}

TEST(VideoOutput, AnExistingOutputNeedsDashY) {
    SKIP_WITHOUT_FFMPEG();
    TempFolder folder;
    const std::string logo = writeLogoSet(folder);
    makeInputs(folder);
    for (const Writer& writer : writers(logo)) {
        const std::string output = folder.file(writer.output);
        writeFile(output, std::vector<uint8_t>(kOld.begin(), kOld.end()));
        for (const std::vector<std::string>& refusing : {std::vector<std::string>{}, std::vector<std::string>{"-n"}}) {
            const CommandResult refused = runWriter(writer, folder, refusing, output);
            EXPECT_EQ(refused.status, 1) << writer.name;
            EXPECT_EQ(refused.err, "vanisk: " + output + " exists; -y replaces it\n") << writer.name;
            EXPECT_TRUE(readFile(output) == kOld) << writer.name;
        }
        const CommandResult replaced = runWriter(writer, folder, {"-y"}, output);
        EXPECT_EQ(replaced.status, 0) << writer.name << ": " << replaced.err;
        EXPECT_NE(readFile(output), kOld) << writer.name;
    }
}

TEST(VideoOutput, AReadOnlyOutputIsKeptEvenWithDashY) {
    SKIP_WITHOUT_FFMPEG();
    TempFolder folder;
    const std::string logo = writeLogoSet(folder);
    makeInputs(folder);
    for (const Writer& writer : writers(logo)) {
        const std::string output = folder.file(writer.output);
        writeFile(output, std::vector<uint8_t>(kOld.begin(), kOld.end()));
        chmod(output.c_str(), 0444);
        const CommandResult refused = runWriter(writer, folder, {"-y"}, output);
        EXPECT_EQ(refused.status, 1) << writer.name;
        EXPECT_EQ(refused.err, "vanisk: " + output + ": exists and is read-only; it is kept\n") << writer.name;
        EXPECT_TRUE(readFile(output) == kOld) << writer.name;
        chmod(output.c_str(), 0644);
    }
}

TEST(VideoOutput, ALinkIsWrittenThroughToItsTarget) {
    SKIP_WITHOUT_FFMPEG();
    TempFolder folder;
    const std::string logo = writeLogoSet(folder);
    makeInputs(folder);
    std::filesystem::create_directory(folder.file("store"));
    for (const Writer& writer : writers(logo)) {
        const std::string target = folder.file(std::string("store/") + writer.output);
        const std::string link = folder.file(writer.output);
        // A link to a file that is not there yet, then to the file it made.
        std::filesystem::create_symlink(std::string("store/") + writer.output, link);
        ASSERT_EQ(runWriter(writer, folder, {}, link).status, 0) << writer.name;
        ASSERT_EQ(runWriter(writer, folder, {"-y"}, link).status, 0) << writer.name;
        EXPECT_TRUE(std::filesystem::is_symlink(link)) << writer.name;
        EXPECT_TRUE(std::filesystem::is_regular_file(target)) << writer.name;
        EXPECT_GT(std::filesystem::file_size(target), 0u) << writer.name;
    }
    EXPECT_EQ(folderEntries(folder.file("store")), (std::vector<std::string>{"out.bgra", "out.mp4", "out.png"}));
}

// Waits until no process works on `input` any more (the ffmpeg children of a
// killed run end when their pipes do).
void waitForChildren(const std::string& input) {
    for (int i = 0; i < 200 && processMentions(input); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(25));
}

TEST(VideoOutput, AKilledRunLeavesNothingBehind) {
    SKIP_WITHOUT_FFMPEG();
    TempFolder folder;
    const std::string logo = writeLogoSet(folder);
    makeClip(folder.file("long.mkv"), 400, "320x240", false, {"-c:v", "ffv1"});
    writeFile(folder.file("out.mp4"), std::vector<uint8_t>(kOld.begin(), kOld.end()));
    const pid_t child = startVanisk({"run", "-y", "--logo", logo, "--preset", "veryslow", folder.file("long.mkv"),
                                     folder.file("out.mp4")},
                                    folder.file("err.txt"));
    ASSERT_GT(child, 0);
    EXPECT_TRUE(waitForEncoder(folder.file("long.mkv")));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    waitForChildren(folder.file("long.mkv"));
    // The unnamed temporary file went with the processes that held it.
    EXPECT_EQ(folderEntries(folder.path()),
              (std::vector<std::string>{"err.txt", "logo0.bmp", "logo2.bmp", "long.mkv", "out.mp4"}));
    EXPECT_TRUE(readFile(folder.file("out.mp4")) == kOld);
}

TEST(VideoOutput, ANamedLeftoverOfADeadRunIsRemovedByTheNext) {
    SKIP_WITHOUT_FFMPEG();
    TempFolder folder;
    const std::string logo = writeLogoSet(folder);
    makeClip(folder.file("in.mp4"), 2);
    // A process that is gone: one we started and reaped.
    const pid_t gone = startProgram({"true"}, folder.file("err.txt"));
    ASSERT_GT(gone, 0);
    waitpid(gone, nullptr, 0);
    const std::string dead = ".out.m4v.vanisk-" + std::to_string(gone) + "-a1B2c3.m4v";
    const std::string alive = ".out.m4v.vanisk-" + std::to_string(getpid()) + "-d4E5f6.m4v";  // this test, running
    for (const std::string& name : {dead, alive, std::string(".out.m4v.notours"), std::string("out.vanisk-1-abcdef")}) {
        writeFile(folder.file(name), {1, 2, 3});
    }
    // A container written through a named file (its muxer is chosen by the
    // name): the run's own temporary file is gone at the end too.
    const CommandResult result = runVanisk({"run", "--logo", logo, folder.file("in.mp4"), folder.file("out.m4v")});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(folderEntries(folder.path()),
              (std::vector<std::string>{".out.m4v.notours", alive, "err.txt", "in.mp4", "logo0.bmp", "logo2.bmp",
                                        "out.m4v", "out.vanisk-1-abcdef"}));
}

TEST(VideoOutput, TheFileSizeLimitIsAWriteErrorWithTheUsualCleanUp) {
    SKIP_WITHOUT_FFMPEG();
    if (cli::findProgram("prlimit").empty()) GTEST_SKIP() << "prlimit is not installed";
    TempFolder folder;
    const std::string logo = writeLogoSet(folder);
    makeInputs(folder);
    makeClip(folder.file("big.mp4"), 12, "320x240", false, {"-c:v", "libx264", "-qp", "0"});
    for (const Writer& writer : writers(logo)) {
        const std::string output = folder.file(writer.output);
        writeFile(output, std::vector<uint8_t>(kOld.begin(), kOld.end()));
        writeFile(folder.file("err.txt"), {});
        const std::vector<std::string> before = folderEntries(folder.path());
        std::vector<std::string> arguments = writer.arguments;
        arguments.push_back("-y");
        if (std::string(writer.name) == "run") arguments.insert(arguments.end(), {"--crf", "0"});
        // The raw frames and the picture of the small clip are 12 KB or more.
        const std::string input = std::string(writer.name) == "run" ? folder.file("big.mp4") : inputFor(writer, folder);
        arguments.insert(arguments.end(), {input, output});
        const pid_t child = startVanisk(arguments, folder.file("err.txt"), {"prlimit", "--fsize=4096"});
        ASSERT_GT(child, 0);
        int status = 0;
        waitpid(child, &status, 0);
        // Not killed by SIGXFSZ: an error, said as usual.
        ASSERT_TRUE(WIFEXITED(status)) << writer.name;
        EXPECT_EQ(WEXITSTATUS(status), 1) << writer.name;
        const std::string err = readFile(folder.file("err.txt"));
        EXPECT_NE(err.find("File too large"), std::string::npos) << writer.name << ": " << err;
        EXPECT_TRUE(readFile(output) == kOld) << writer.name;
        EXPECT_EQ(folderEntries(folder.path()), before) << writer.name;
    }
}

// A device or a pipe cannot take a finished file's place: the run refuses it
// before any work, and the device or pipe stays what it is (as root, the
// output used to replace even /dev/full).
TEST(VideoOutput, ADeviceOrAPipeIsRefused) {
    SKIP_WITHOUT_FFMPEG();
    TempFolder folder;
    const std::string logo = writeLogoSet(folder);
    makeClip(folder.file("in.mp4"), 2);
    ASSERT_EQ(mkfifo(folder.file("pipe").c_str(), 0644), 0);
    std::filesystem::create_symlink("pipe", folder.file("out.mkv"));
    struct Case {
        std::string output;
        std::vector<std::string> extra;
        std::string refused;  // the file named
    };
    const Case cases[] = {
        {"/dev/full", {}, "/dev/full"},
        {folder.file("out.mkv"), {"-y"}, folder.file("pipe")},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments{"run", "--logo", logo};
        arguments.insert(arguments.end(), c.extra.begin(), c.extra.end());
        arguments.insert(arguments.end(), {folder.file("in.mp4"), c.output});
        const CommandResult refused = runVanisk(arguments);
        EXPECT_EQ(refused.status, 1) << c.output;
        EXPECT_EQ(refused.err, "vanisk: " + c.refused + ": is a device or a pipe, not a file; write to a file\n");
    }
    EXPECT_TRUE(std::filesystem::is_fifo(folder.file("pipe")));
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/full"));
}

// ffmpeg ends with status 0 when only its last writes fail: a Matroska file
// this short is written out whole as it closes. Neither the size limit nor a
// full disk met there passes a cut file off as the output.
TEST(VideoOutput, TheLastWritesFailingIsAnError) {
    SKIP_WITHOUT_FFMPEG();
    if (cli::findProgram("prlimit").empty()) GTEST_SKIP() << "prlimit is not installed";
    TempFolder folder;
    const std::string logo = writeLogoSet(folder);
    makeClip(folder.file("in.mp4"), 12, "320x240", false, {"-c:v", "libx264", "-qp", "0"});
    const std::string output = folder.file("out.mkv");
    writeFile(output, std::vector<uint8_t>(kOld.begin(), kOld.end()));
    const std::vector<std::string> arguments{"run", "-y", "--crf", "0", "--logo", logo, folder.file("in.mp4"), output};
    const CommandResult whole = runVanisk(arguments);
    ASSERT_EQ(whole.status, 0) << whole.err;
    const uint64_t size = std::filesystem::file_size(output);
    writeFile(output, std::vector<uint8_t>(kOld.begin(), kOld.end()));
    writeFile(folder.file("err.txt"), {});
    const std::vector<std::string> before = folderEntries(folder.path());
    // Room for the header that ffmpeg writes at once, not for the frames.
    const pid_t child =
        startVanisk(arguments, folder.file("err.txt"), {"prlimit", "--fsize=" + std::to_string(size / 2)});
    ASSERT_GT(child, 0);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(readFile(folder.file("err.txt")), "vanisk: " + output + ": ffmpeg could not write all of it: File too large\n");
    EXPECT_TRUE(readFile(output) == kOld);
    EXPECT_EQ(folderEntries(folder.path()), before);
}

// The same with a full disk: a small file system of its own (a tmpfs in a
// mount namespace of the run's own, where the system allows one) with room
// for the header alone.
TEST(VideoOutput, AFullDiskAtTheLastWritesIsAnError) {
    SKIP_WITHOUT_FFMPEG();
    if (cli::findProgram("unshare").empty()) GTEST_SKIP() << "unshare is not installed";
    TempFolder folder;
    const std::string logo = writeLogoSet(folder);
    makeClip(folder.file("in.mp4"), 12, "320x240", false, {"-c:v", "libx264", "-qp", "0"});
    const std::vector<std::string> arguments{"run", "--crf", "0", "--logo", logo, folder.file("in.mp4")};
    std::vector<std::string> whole = arguments;
    whole.push_back(folder.file("whole.mkv"));
    ASSERT_EQ(runVanisk(whole).status, 0);
    const uint64_t kib = std::filesystem::file_size(folder.file("whole.mkv")) / 2048;
    std::filesystem::create_directory(folder.file("disk"));
    // Prints the run's messages and status, then what the disk holds.
    std::vector<std::string> command{"unshare", "--mount", "--map-root-user", "sh", "-c",
                                     "mount -t tmpfs -o size=" + std::to_string(kib) + "k tmpfs \"$0\" || exit 0; "
                                     "\"$@\" 2>&1; echo \"status $?\"; ls -A \"$0\"",
                                     folder.file("disk"), vaniskExecutable()};
    command.insert(command.end(), arguments.begin(), arguments.end());
    command.push_back(folder.file("disk/out.mkv"));
    const CommandResult result = runProgram(command);
    if (result.out.empty()) GTEST_SKIP() << "no mount namespace here: " << result.err;
    EXPECT_EQ(result.out, "vanisk: " + folder.file("disk/out.mkv") +
                              ": ffmpeg could not write all of it: No space left on device\nstatus 1\n");
}

}  // namespace
}  // namespace vanisk::test
