#include "video/stream_copy.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "app/cli_error.h"
#include "system/interrupt.h"

namespace vanisk::cli {

namespace {

std::string extensionOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    return path.substr(dot);
}

// Whether the container chosen by `extension` takes these streams of the
// input, asked of ffmpeg's own muxer on a scratch file.
bool muxerTakes(const FfmpegTools& tools, const std::string& input, const std::vector<int>& streams,
                const std::string& extension, std::string* reason = nullptr) {
    std::error_code ignored;
    std::string scratch = (std::filesystem::temp_directory_path(ignored) / "vanisk-mux-XXXXXX").string() + extension;
    const int descriptor = mkstemps(scratch.data(), static_cast<int>(extension.size()));
    if (descriptor < 0) return true;  // cannot ask: let the real run tell
    close(descriptor);
    std::vector<std::string> command = ffmpegCommand(tools);
    for (const char* word : {"-y", "-i"}) command.emplace_back(word);
    command.push_back(ffmpegPath(input));
    for (int stream : streams) {
        command.emplace_back("-map");
        command.push_back("0:" + std::to_string(stream));
    }
    for (const char* word : {"-c", "copy", "-t", "0.1"}) command.emplace_back(word);
    command.push_back(ffmpegPath(scratch));
    bool taken = false;
    {
        ChildProcess process(command, ChildInput::Null, ChildOutput::Null);
        taken = process.wait();
        if (reason != nullptr) *reason = process.lastErrorLine();
    }
    unlink(scratch.c_str());
    throwIfInterrupted();
    return taken;
}

}  // namespace

std::vector<int> streamsToCopy(const FfmpegTools& tools, const std::string& input, const VideoFacts& facts,
                               const std::string& output) {
    std::vector<int> all;
    for (const StreamFacts& stream : facts.otherStreams) all.push_back(stream.index);
    if (all.empty()) return all;
    const std::string extension = extensionOf(output);
    std::string reason;
    if (muxerTakes(tools, input, all, extension, &reason)) return all;
    if (reason.find("suitable output format") != std::string::npos) {
        throw CliError(output + ": ffmpeg knows no container for this name; end it in .mp4, .mkv, .mov or another "
                                "extension ffmpeg writes");
    }
    std::vector<int> taken;
    for (const StreamFacts& stream : facts.otherStreams) {
        if (muxerTakes(tools, input, {stream.index}, extension)) {
            taken.push_back(stream.index);
        } else if (stream.type == "audio") {
            throw CliError(output + ": this container cannot hold the audio stream " + std::to_string(stream.index) +
                           " (" + stream.codec + ") of " + input + "; choose one that can, such as .mkv");
        } else {
            std::fprintf(stderr, "vanisk: note: %s cannot hold the %s stream %d (%s); it is left out\n",
                         output.c_str(), stream.type.c_str(), stream.index, stream.codec.c_str());
        }
    }
    return taken;
}

}  // namespace vanisk::cli
