// A failed video run says why in one line, exits non-zero, leaves no
// partial or temporary file and keeps an existing output as it was.
#include <cstdio>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "cli/video/recording_fixtures.h"
#include "support/video_fixtures.h"

namespace vanisk::test {
namespace {

// The program is run as a child process and judged from outside, by its exit status, its error
// text and what is left in a temporary folder. One table of cases breaks a working command in one
// way each. The signal and PATH tests spawn the program themselves, because they need its process
// id while it runs or an environment of their own. Where a test starts with an older output, it
// holds this text, so a byte changed by a failed run shows.
const std::string kKeep = "an older output, to be kept";

// The name does double duty: the test body compares it with its branches to choose what to break,
// and it becomes the test's printed name. A name that matches no branch leaves a working command,
// which then fails the status check.
struct FailureCase {
    const char* name;
    const char* expectedMessage;
};

class VideoRunFailure : public ::testing::TestWithParam<FailureCase> {};

// Starts from a complete, valid command and lets the case spoil one part of it. All files a case
// needs are made before the folder is listed.
TEST_P(VideoRunFailure, SaysWhyAndKeepsTheOldOutput) {
    SKIP_WITHOUT_FFMPEG();
    const FailureCase& failure = GetParam();
    const std::string which = failure.name;
    TempFolder folder;
    std::string logo = writeLogoSet(folder);
    makeClip(folder.file("in.mp4"), 4);
    writeFile(folder.file("out.mp4"), std::vector<uint8_t>(kKeep.begin(), kKeep.end()));
    std::string input = folder.file("in.mp4");
    std::string output = folder.file("out.mp4");
    if (which == "missing input") input = folder.file("nothing.mp4");
    if (which == "not a video") {
        input = folder.file("notes.txt");
        writeFile(input, {'h', 'e', 'l', 'l', 'o', '\n'});
    }
    // This file is never written, so the set cannot be loaded.
    if (which == "bitmap set") logo = folder.file("absent0.bmp");
    if (which == "bitmap too large") {
        // Too wide for the 64x48 clip, 80 against 64, although its height of 20 would fit.
        writeBmp(folder.file("huge0.bmp"), Picture(80, 20, 0));
        logo = folder.file("huge0.bmp");
    }
    if (which == "output folder") output = folder.file("no/such/folder/out.mp4");
    if (which == "output is input") output = input;
    if (which == "output is input by a link") {
        // The two paths differ as text but lead to one file, so comparing names would not be
        // enough to protect the input.
        std::filesystem::create_symlink(input, folder.file("link.mp4"));
        output = folder.file("link.mp4");
    }
    if (which == "unknown container") output = folder.file("out.xyz");
    // With -y: an existing output is kept by a failed run even when it was to be replaced.
    std::vector<std::string> arguments{"run", "-y", "--logo", logo, input, output};
    // Inserted at position 1, directly after the subcommand and before the other arguments.
    if (which == "encoder") arguments.insert(arguments.begin() + 1, {"--codec", "nosuchcodec"});
    if (which == "codec the container cannot hold") arguments.insert(arguments.begin() + 1, {"--codec", "ffv1"});

    // Listed after the setup, so that a difference afterwards is something the run added or
    // removed, such as a temporary file.
    const std::vector<std::string> before = folderEntries(folder.path());
    const CommandResult result = runVanisk(arguments);
    EXPECT_NE(result.status, 0);
    EXPECT_NE(result.err.find(failure.expectedMessage), std::string::npos) << result.err;
    // One line, starting with the program's name.
    EXPECT_EQ(result.err.rfind("vanisk: ", 0), 0u) << result.err;
    // Exactly one line break: ffmpeg's own output must not spill through beside the message.
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    EXPECT_EQ(folderEntries(folder.path()), before);
    EXPECT_EQ(readFile(folder.file("out.mp4")), kKeep);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VideoRunFailure,
    ::testing::Values(FailureCase{"missing input", "nothing.mp4: No such file or directory"},
                      FailureCase{"not a video", "notes.txt: not a video ffmpeg can read"},
                      FailureCase{"bitmap set", "bitmap set"},
                      FailureCase{"bitmap too large", "the 80x20 logo is larger than the 64x48 frame"},
                      FailureCase{"output folder", "does not exist"},
                      FailureCase{"output is input", "the output is the input file"},
                      FailureCase{"output is input by a link", "the output is the input file"},
                      FailureCase{"encoder", "Unknown encoder 'nosuchcodec'"},
                      FailureCase{"codec the container cannot hold", "Could not find tag for codec ffv1"},
                      FailureCase{"unknown container", "Unable to find a suitable output format for '"}),
    [](const ::testing::TestParamInfo<FailureCase>& param) {
        // gtest does not accept spaces in test names, so "missing input" becomes missing_input.
        // The results must stay unique across the table.
        std::string name = param.param.name;
        for (char& c : name) {
            if (c == ' ') c = '_';
        }
        return name;
    });


// The parameter is the signal number, from which the expected exit status and message follow.
class VideoRunSignal : public ::testing::TestWithParam<int> {};

TEST_P(VideoRunSignal, StopsCleanly) {
    SKIP_WITHOUT_FFMPEG();
    TempFolder folder;
    const std::string logo = writeLogoSet(folder);
    // Long enough that the render is still going when the signal comes.
    makeClip(folder.file("long.mkv"), 400, "320x240", false, {"-c:v", "ffv1"});
    writeFile(folder.file("out.mp4"), std::vector<uint8_t>(kKeep.begin(), kKeep.end()));

    // Spawned here and not through runVanisk, which returns with the result when the program has
    // already ended. The signal needs the process id during the run.
    const std::string program = vaniskExecutable();
    const std::vector<std::string> arguments{program, "run", "-y", "--logo", logo, "--preset", "veryslow",
                                             folder.file("long.mkv"), folder.file("out.mp4")};
    std::vector<char*> argv;
    // The pointers refer to the strings in arguments, which must stay unchanged until the spawn.
    // The list has to end with a null pointer.
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const std::string errPath = folder.file("err.txt");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Error output goes to a file in the same folder, which is why err.txt appears in the expected
    // listing below.
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t child = 0;
    ASSERT_EQ(posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);

    // Signalling before the encoder runs would test the start and not the render. The short sleep
    // afterwards lets the render get under way.
    EXPECT_TRUE(waitForEncoder(folder.file("long.mkv")));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    kill(child, GetParam());
    int status = 0;
    waitpid(child, &status, 0);
    // The program has to catch the signal, clean up and exit by itself. Being killed by the signal
    // would fail here.
    ASSERT_TRUE(WIFEXITED(status));
    // The shell's convention: 130 for SIGINT, which is 2, and 143 for SIGTERM, which is 15.
    EXPECT_EQ(WEXITSTATUS(status), 128 + GetParam());
    const std::string err = readFile(errPath);
    EXPECT_NE(err.find(GetParam() == SIGINT ? "interrupted by Ctrl-C" : "stopped by SIGTERM"), std::string::npos)
        << err;
    // The complete listing, so a leftover temporary or partial output of whatever name is found.
    EXPECT_EQ(folderEntries(folder.path()),
              (std::vector<std::string>{"err.txt", "logo0.bmp", "logo2.bmp", "long.mkv", "out.mp4"}));
    EXPECT_EQ(readFile(folder.file("out.mp4")), kKeep);
    // The ffmpeg children were ended with it.
    EXPECT_FALSE(processMentions(folder.path() + "/long.mkv"));
}

INSTANTIATE_TEST_SUITE_P(Signals, VideoRunSignal, ::testing::Values(SIGINT, SIGTERM),
                         [](const ::testing::TestParamInfo<int>& param) {
                             return std::string(param.param == SIGINT ? "SIGINT" : "SIGTERM");
                         });

// Ctrl-C while ffprobe still reads the input: the killed probe must not be
// reported as an unreadable file. A stand-in ffprobe that never answers
// holds the run there; the real ffmpeg beside it starts the decoder.
TEST(VideoRunInterrupt, CtrlCWhileProbingSaysInterrupted) {
    SKIP_WITHOUT_FFMPEG();
    TempFolder folder;
    const std::string logo = writeLogoSet(folder);
    makeClip(folder.file("in.mp4"), 10);
    std::filesystem::create_directory(folder.file("bin"));
    std::filesystem::create_symlink(cli::findProgram("ffmpeg"), folder.file("bin/ffmpeg"));
    // With exec the shell is replaced by sleep, so the process shows the command line that the
    // loop below looks for, and ending it leaves no sleeping child behind.
    const std::string script = "#!/bin/sh\nexec sleep 30\n";
    writeFile(folder.file("bin/ffprobe"), std::vector<uint8_t>(script.begin(), script.end()));
    // Without the execute permission the script could not be started as ffprobe.
    std::filesystem::permissions(folder.file("bin/ffprobe"), std::filesystem::perms::owner_all);

    const std::string program = vaniskExecutable();
    const std::vector<std::string> arguments{program, "run", "--logo", logo, folder.file("in.mp4"),
                                             folder.file("out.mp4")};
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    // The folder comes first so that its ffprobe is found before an installed one. The system
    // folders are still needed for sleep.
    std::string pathVariable = "PATH=" + folder.file("bin") + ":/usr/bin:/bin";
    char* environment[] = {pathVariable.data(), nullptr};
    const std::string errPath = folder.file("err.txt");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t child = 0;
    ASSERT_EQ(posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environment), 0);
    posix_spawn_file_actions_destroy(&actions);

    bool probing = false;
    // Polls for at most 200 times 25 ms, about 5 seconds, well inside the 30 seconds the script
    // sleeps.
    for (int i = 0; i < 200 && !probing; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
        probing = processMentions(std::vector<std::string>{"sleep", "30"});
    }
    // Not fatal, so that the child is still signalled and waited for when the probe was not seen.
    EXPECT_TRUE(probing);
    // Sent to the program alone, not to a process group as a terminal would, so the program has to
    // end its children itself.
    kill(child, SIGINT);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 128 + SIGINT);
    const std::string err = readFile(errPath);
    EXPECT_NE(err.find("interrupted by Ctrl-C"), std::string::npos) << err;
    // A second line would be the killed probe reported as a failure of its own.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_FALSE(std::filesystem::exists(folder.file("out.mp4")));
}

// Not skipped without ffmpeg, since its absence is what is tested. The input exists, if only as
// one byte, so a missing file cannot be the reason for the failure.
TEST(VideoRunFailure, MissingFfmpegSaysHowToInstallIt) {
    TempFolder folder;
    const std::string logo = writeLogoSet(folder);
    writeFile(folder.file("in.mp4"), {0});
    // posix_spawn with a PATH that holds no ffmpeg.
    const std::string program = vaniskExecutable();
    const std::vector<std::string> arguments{program, "run", "--logo", logo, folder.file("in.mp4"),
                                             folder.file("out.mp4")};
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    // Only the test's folder is searched. The program itself is still found, because posix_spawn
    // takes a path and does not look in PATH.
    std::string pathVariable = "PATH=" + folder.path();
    char* environment[] = {pathVariable.data(), nullptr};
    const std::string errPath = folder.file("err.txt");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t child = 0;
    ASSERT_EQ(posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environment), 0);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    waitpid(child, &status, 0);
    // The exit code means something only after a normal exit, so that is checked first. The code
    // itself is left open as long as it is not zero.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0);
    const std::string err = readFile(errPath);
    EXPECT_NE(err.find("ffmpeg is not installed"), std::string::npos) << err;
    EXPECT_NE(err.find("apt-get install ffmpeg"), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}

}  // namespace
}  // namespace vanisk::test
