// Helpers of the video tests: small clips made by ffmpeg, raw frames
// decoded by ffmpeg, and processes run with a chosen environment. All of
// it runs programs from argument lists, never through a shell.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "system/child_process.h"
#include "support/test_support.h"
#include "video/video_probe.h"

extern char** environ;

namespace vanisk::test {

inline bool ffmpegInstalled() {
    return !cli::findProgram("ffmpeg").empty() && !cli::findProgram("ffprobe").empty();
}

#define SKIP_WITHOUT_FFMPEG() \
    if (!::vanisk::test::ffmpegInstalled()) GTEST_SKIP() << "ffmpeg is not installed"

// Runs a program to its end; returns its exit status and stdout.
inline CommandResult runProgram(const std::vector<std::string>& arguments) {
    cli::ChildProcess process(arguments, cli::ChildInput::Null, cli::ChildOutput::Pipe);
    std::string out;
    char buffer[65536];
    for (;;) {
        const long got = cli::readFully(process.outputDescriptor(), buffer, sizeof buffer);
        if (got <= 0) break;
        out.append(buffer, static_cast<std::size_t>(got));
    }
    process.closeOutput();
    const bool succeeded = process.wait();
    return {succeeded ? 0 : 1, out, process.lastErrorLine()};
}

inline void runFfmpeg(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y"});
    const CommandResult result = runProgram(arguments);
    if (result.status != 0) throw std::runtime_error("ffmpeg failed: " + result.err);
}

// A clip of testsrc2 frames at 25 fps; with audio, a sine tone as long.
inline void makeClip(const std::string& path, int frames, const std::string& size = "64x48", bool audio = false,
                     const std::vector<std::string>& codec = {"-c:v", "libx264", "-pix_fmt", "yuv420p"}) {
    const std::string seconds = std::to_string(frames / 25.0);
    std::vector<std::string> arguments{"-f", "lavfi", "-i", "testsrc2=size=" + size + ":rate=25"};
    if (audio) {
        arguments.insert(arguments.end(), {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000", "-t", seconds,
                                           "-c:a", "aac"});
    }
    arguments.insert(arguments.end(), {"-frames:v", std::to_string(frames)});
    arguments.insert(arguments.end(), codec.begin(), codec.end());
    arguments.push_back("file:" + path);
    runFfmpeg(arguments);
}

// The video's frames as raw top-down BGRA bytes.
inline std::string decodeFrames(const std::string& path) {
    const CommandResult result = runProgram({"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-i",
                                             "file:" + path, "-map", "0:v:0", "-f", "rawvideo", "-pix_fmt", "bgra",
                                             "pipe:1"});
    if (result.status != 0) throw std::runtime_error("ffmpeg could not decode " + path + ": " + result.err);
    return result.out;
}

inline cli::VideoFacts probe(const std::string& path) { return cli::probeVideo("ffprobe", path); }

// The count of frames as decoded, not as the header claims.
inline int64_t countFrames(const std::string& path) {
    const CommandResult result = runProgram({"ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0",
                                             "-show_entries", "stream=nb_read_frames", "-of", "csv=p=0",
                                             "file:" + path});
    return result.status == 0 ? std::stoll(result.out) : -1;
}

// A 16x12 logo set: the logo over black (grey blob) and a mask.
inline std::string writeLogoSet(const TempFolder& folder) {
    Picture black(16, 12, 0);
    Picture mask(16, 12, 0);
    for (int row = 3; row <= 8; ++row) {
        for (int column = 4; column <= 11; ++column) {
            black.at(row, column) = 0x606060;
            mask.at(row, column) = 0xffffff;
        }
    }
    writeBmp(folder.file("logo0.bmp"), black);
    writeBmp(folder.file("logo2.bmp"), mask);
    return folder.file("logo0.bmp");
}

inline std::vector<std::string> folderEntries(const std::string& path) {
    std::vector<std::string> names;
    DIR* folder = opendir(path.c_str());
    if (folder == nullptr) return names;
    while (dirent* entry = readdir(folder)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    closedir(folder);
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace vanisk::test
