// Clips of the kinds people record, made by ffmpeg for the tests: a TV
// transport stream with a program of video, two audio tracks and a DVB
// subtitle, and the files a subtitle source needs. POSIX only.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <thread>
#include <string>
#include <vector>

#include "support/video_fixtures.h"

namespace vanisk::test {

namespace detail {

inline void appendBigEndian(std::vector<uint8_t>& out, uint32_t value, int bytes) {
    for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

// One segment of a Blu-ray (PGS) subtitle file: "PG", the time, its type.
inline void appendPgsSegment(std::vector<uint8_t>& out, uint32_t pts, uint8_t type, const std::vector<uint8_t>& body) {
    out.push_back('P');
    out.push_back('G');
    appendBigEndian(out, pts, 4);
    appendBigEndian(out, 0, 4);
    out.push_back(type);
    appendBigEndian(out, static_cast<uint32_t>(body.size()), 2);
    out.insert(out.end(), body.begin(), body.end());
}

// A display set that shows an 8x4 white box at (4, 4) of a 64x48 picture,
// or (show false) clears it.
inline void appendPgsDisplay(std::vector<uint8_t>& out, uint32_t pts, uint16_t number, bool show) {
    std::vector<uint8_t> composition;
    for (const auto& [value, bytes] : std::vector<std::pair<uint32_t, int>>{
             {64, 2}, {48, 2}, {0x10, 1}, {number, 2}, {0x80, 1}, {0, 1}, {0, 1}, {show ? 1u : 0u, 1}}) {
        appendBigEndian(composition, value, bytes);
    }
    if (show) {
        for (const auto& [value, bytes] : std::vector<std::pair<uint32_t, int>>{{0, 2}, {0, 1}, {0, 1}, {4, 2}, {4, 2}}) {
            appendBigEndian(composition, value, bytes);
        }
    }
    appendPgsSegment(out, pts, 0x16, composition);
    appendPgsSegment(out, pts, 0x17, {1, 0, 0, 4, 0, 4, 0, 8, 0, 4});
    if (show) {
        appendPgsSegment(out, pts, 0x14, {0, 0, 1, 235, 128, 128, 255});
        std::vector<uint8_t> picture;
        for (int row = 0; row < 4; ++row) {
            picture.insert(picture.end(), 8, 1);  // eight pixels of colour 1
            picture.insert(picture.end(), 2, 0);  // end of the row
        }
        std::vector<uint8_t> object{0, 0, 0, 0xc0};
        appendBigEndian(object, static_cast<uint32_t>(picture.size() + 4), 3);
        appendBigEndian(object, 8, 2);
        appendBigEndian(object, 4, 2);
        object.insert(object.end(), picture.begin(), picture.end());
        appendPgsSegment(out, pts, 0x15, object);
    }
    appendPgsSegment(out, pts, 0x80, {});
}

}  // namespace detail

// A bitmap subtitle file (PGS): one box shown from 0.1 s to 0.3 s.
inline void writeBitmapSubtitles(const std::string& path) {
    std::vector<uint8_t> bytes;
    detail::appendPgsDisplay(bytes, 9000, 0, true);
    detail::appendPgsDisplay(bytes, 27000, 1, false);
    writeFile(path, bytes);
}

// A 64x48 MPEG-TS as a TV recording is: one program holding H.264 video,
// two AAC audio tracks and a DVB subtitle, `frames` frames at 25 fps.
inline void makeTransportStream(const std::string& folder, const std::string& path, int frames) {
    const std::string subtitles = folder + "/boxes.sup";
    writeBitmapSubtitles(subtitles);
    const std::string seconds = std::to_string(frames / 25.0);
    runFfmpeg({"-f", "lavfi", "-i", "testsrc2=size=64x48:rate=25", "-f", "lavfi", "-i", "sine=frequency=440", "-f",
               "lavfi", "-i", "sine=frequency=660", "-i", "file:" + subtitles, "-t", seconds, "-map", "0", "-map", "1",
               "-map", "2", "-map", "3", "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac", "-c:s", "dvbsub",
               "-frames:v", std::to_string(frames), "file:" + path});
}

// A recording cut off at 60 % of its bytes, as a full disk or a broken
// download leaves it: 96 frames of 64x48 H.264, the count (MP4, index at the
// front) or the duration (Matroska) still in the header.
inline void makeTruncatedClip(const TempFolder& folder, const std::string& path) {
    const bool mp4 = path.size() > 4 && path.compare(path.size() - 4, 4, ".mp4") == 0;
    const std::string whole = folder.file(mp4 ? "whole.mp4" : "whole.mkv");
    std::vector<std::string> codec{"-c:v", "libx264", "-pix_fmt", "yuv420p"};
    if (mp4) codec.insert(codec.end(), {"-movflags", "+faststart"});
    makeClip(whole, 96, "64x48", false, codec);
    const std::string bytes = readFile(whole);
    writeFile(path, std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(bytes.size() * 6 / 10)));
    std::remove(whole.c_str());
}

// The streams of a file, each once, in file order: "video h264", "audio mp2", ...
inline std::vector<std::string> listStreams(const std::string& path) {
    const CommandResult result =
        runProgram({"ffprobe", "-v", "error", "-show_entries", "stream=index,codec_type,codec_name", "-of",
                    "compact=p=0:nk=1", "file:" + path});
    std::vector<std::string> streams;
    std::size_t start = 0;
    while (start < result.out.size()) {
        std::size_t end = result.out.find('\n', start);
        if (end == std::string::npos) end = result.out.size();
        const std::string line = result.out.substr(start, end - start);
        start = end + 1;
        // "index|codec_name|codec_type"; a program lists its streams once more.
        const std::size_t first = line.find('|');
        const std::size_t second = line.find('|', first + 1);
        if (first == std::string::npos || second == std::string::npos) continue;
        const std::size_t index = std::stoul(line.substr(0, first));
        if (index < streams.size()) continue;
        streams.push_back(line.substr(second + 1) + " " + line.substr(first + 1, second - first - 1));
    }
    return streams;
}

// Whether any process has all these texts in its command line.
inline bool processMentions(const std::vector<std::string>& texts) {
    for (const std::string& entry : folderEntries("/proc")) {
        if (entry.find_first_not_of("0123456789") != std::string::npos) continue;
        // A process may end between the listing and the read, which then
        // fails with ESRCH: stdio reports that, where a stream buffer throws.
        std::FILE* file = std::fopen(("/proc/" + entry + "/cmdline").c_str(), "rb");
        if (file == nullptr) continue;
        std::string commandLine;
        char chunk[4096];
        for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, file)) > 0;) commandLine.append(chunk, got);
        std::fclose(file);
        bool all = !commandLine.empty();
        for (const std::string& text : texts) all = all && commandLine.find(text) != std::string::npos;
        if (all) return true;
    }
    return false;
}

inline bool processMentions(const std::string& text) { return processMentions(std::vector<std::string>{text}); }

// Waits (up to five seconds) until an encoder is taking frames of a run on
// `input`: the ffmpeg that reads the frames from its pipe and the other
// streams from the input. (The decoder reads its filter graph from its pipe;
// the arguments are NUL-separated in /proc, so "-i" then "pipe:0" is the
// encoder's alone.) False when none started.
inline bool waitForEncoder(const std::string& input) {
    const std::string framesFromPipe("-i\0pipe:0", 9);
    for (int i = 0; i < 200; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
        if (processMentions({framesFromPipe, "file:" + input})) return true;
    }
    return false;
}

// Starts a program from PATH; its stderr goes to `errPath`.
inline pid_t startProgram(const std::vector<std::string>& all, const std::string& errPath) {
    std::vector<char*> argv;
    for (const std::string& argument : all) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t child = 0;
    const int started = posix_spawnp(&child, all[0].c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return started == 0 ? child : -1;
}

// Starts vanisk with these arguments, under `wrapper` when one is given.
inline pid_t startVanisk(const std::vector<std::string>& arguments, const std::string& errPath,
                  const std::vector<std::string>& wrapper = {}) {
    std::vector<std::string> all = wrapper;
    all.push_back(vaniskExecutable());
    all.insert(all.end(), arguments.begin(), arguments.end());
    return startProgram(all, errPath);
}

// Waits up to `seconds` for the process; kills it when it is still running
// then. Returns its wait status, or -1 when it had to be killed.
inline int waitWithin(pid_t child, int seconds) {
    int status = 0;
    for (int i = 0; i < seconds * 40; ++i) {
        if (waitpid(child, &status, WNOHANG) == child) return status;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    return -1;
}

}  // namespace vanisk::test
