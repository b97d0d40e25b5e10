#include "video/stream_copy.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <optional>

#include "app/cli_error.h"
#include "system/interrupt.h"

namespace vanisk::cli {

namespace {

std::string extensionOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::size_t dot = path.rfind('.');
    // A dot before the last slash belongs to a directory: "a.b/clip" gives "", while
    // "a.b/clip.mkv" gives ".mkv".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    return path.substr(dot);
}

// A scratch file of ours with the output's extension, which ffmpeg may
// write and which is gone at the end.
class ScratchOutput {
public:
    explicit ScratchOutput(const std::string& extension) {
        std::error_code ignored;
        path_ = (std::filesystem::temp_directory_path(ignored) / "vanisk-mux-XXXXXX").string() + extension;
        const int descriptor = mkstemps(path_.data(), static_cast<int>(extension.size()));
        if (descriptor < 0) {
            path_.clear();
            return;
        }
        close(descriptor);
    }
    ~ScratchOutput() {
        if (!path_.empty()) unlink(path_.c_str());
    }
    ScratchOutput(const ScratchOutput&) = delete;
    ScratchOutput& operator=(const ScratchOutput&) = delete;
    // Empty when none could be made.
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// Whether ffmpeg ends this command, which writes `scratch` last, with status 0.
bool ffmpegSucceeds(std::vector<std::string> command, const ScratchOutput& scratch) {
    command.push_back(ffmpegPath(scratch.path()));
    bool succeeded = false;
    {
        ChildProcess process(command, ChildInput::Null, ChildOutput::Null);
        succeeded = process.wait();
    }
    throwIfInterrupted();
    return succeeded;
}

// Whether the container chosen by `extension` takes these streams of the
// input in these forms, asked of ffmpeg's own muxer on a scratch file.
bool muxerTakes(const FfmpegTools& tools, const std::string& input, const std::vector<CarriedStream>& streams,
                const std::string& extension) {
    const ScratchOutput scratch(extension);
    if (scratch.path().empty()) return true;  // cannot ask: let the real run tell
    std::vector<std::string> command = ffmpegCommand(tools);
    for (const char* word : {"-y", "-i"}) command.emplace_back(word);
    command.push_back(ffmpegPath(input));
    for (const CarriedStream& stream : streams) {
        command.emplace_back("-map");
        command.push_back("0:" + std::to_string(stream.index));
    }
    for (std::size_t at = 0; at < streams.size(); ++at) {
        command.push_back("-c:" + std::to_string(at));
        command.push_back(streams[at].codec);
    }
    for (const char* word : {"-t", "0.1"}) command.emplace_back(word);
    return ffmpegSucceeds(command, scratch);
}

// Whether ffmpeg writes a video at all into a file ending in `extension`:
// one tiny frame in the container's own default codec. Where it does not,
// the name (not a stream) is what is wrong.
bool writesVideo(const FfmpegTools& tools, const std::string& extension) {
    const ScratchOutput scratch(extension);
    if (scratch.path().empty()) return true;
    std::vector<std::string> command = ffmpegCommand(tools);
    for (const char* word : {"-y", "-f", "lavfi", "-i", "color=size=16x16:rate=25", "-frames:v", "1"}) {
        command.emplace_back(word);
    }
    return ffmpegSucceeds(command, scratch);
}

// Streams the containers are known to take as they are: for these the check
// with ffmpeg (a process start, a tenth of a second before the encoder can
// start) is left out. Anything else is tried.
bool knownToFit(const std::string& muxer, const StreamFacts& stream) {
    static const char* const kMatroska[] = {"aac",  "mp3",    "mp2",    "ac3",       "eac3",      "dts",
                                            "opus", "vorbis", "flac",   "pcm_s16le", "pcm_s24le", "alac",
                                            "subrip", "ass",  "ssa",    "hdmv_pgs_subtitle", "dvd_subtitle",
                                            "dvb_subtitle", "webvtt", "ttf", "otf"};
    static const char* const kMp4[] = {"aac", "mp3", "ac3", "eac3", "alac", "mov_text"};
    static const char* const kTransport[] = {"aac", "mp2", "mp3", "ac3", "eac3", "dvb_subtitle", "dvb_teletext"};
    auto holds = [&](const auto& codecs) {
        for (const char* codec : codecs) {
            if (stream.codec == codec) return true;
        }
        return false;
    };
    if (muxer == "matroska") return holds(kMatroska);
    if (muxer == "mp4" || muxer == "mov") return holds(kMp4);
    if (muxer == "mpegts") return holds(kTransport);
    // Any other muxer, webm included, has no table and goes to the trial.
    return false;
}

bool isTextSubtitle(const std::string& codec) {
    for (const char* text : {"mov_text", "subrip", "srt", "ass", "ssa", "webvtt", "text"}) {
        if (codec == text) return true;
    }
    return false;
}

// The text subtitle format a container holds, for subtitles it cannot take
// as they are (an MP4's mov_text into Matroska, SubRip into MP4).
std::string textSubtitleCodecFor(const std::string& output) {
    const std::string muxer = muxerForName(output);
    if (muxer == "matroska") return "srt";
    if (muxer == "mp4" || muxer == "mov") return "mov_text";
    if (muxer == "webm") return "webvtt";
    // Empty tells carriedStreams that there is no conversion to try.
    return "";
}

void noteLeftOut(const std::string& output, const StreamFacts& stream) {
    std::fprintf(stderr, "vanisk: note: %s cannot hold the %s stream %d (%s); it is left out\n", output.c_str(),
                 stream.type.c_str(), stream.index, stream.codec.c_str());
}

// The form in which the container `output` names takes this one stream:
// as wanted, or a text subtitle in the container's own text format (with a
// note); none, with a note, for any other stream it cannot hold. Throws
// CliError for audio it cannot hold: the user chooses what to give up.
std::optional<CarriedStream> formTaken(const FfmpegTools& tools, const std::string& input, const StreamFacts& stream,
                                       const CarriedStream& wanted, const std::string& output) {
    const std::string extension = extensionOf(output);
    if (muxerTakes(tools, input, {wanted}, extension)) return wanted;
    if (stream.type == "audio") {
        throw CliError(output + ": this container cannot hold the audio stream " + std::to_string(stream.index) + " (" +
                       stream.codec + ") of " + input +
                       "; choose one that can, such as .mkv, or convert it with --audio aac");
    }
    const std::string text = textSubtitleCodecFor(output);
    if (stream.type == "subtitle" && isTextSubtitle(stream.codec) && !text.empty()) {
        const CarriedStream converted{stream.index, text};
        if (muxerTakes(tools, input, {converted}, extension)) {
            std::fprintf(stderr, "vanisk: note: %s cannot hold the subtitle stream %d (%s) as it is; it is written as %s\n",
                         output.c_str(), stream.index, stream.codec.c_str(), text.c_str());
            return converted;
        }
    }
    noteLeftOut(output, stream);
    return std::nullopt;
}

}  // namespace

std::string otherAudioCodecFor(AudioChoice audio) {
    switch (audio) {
        case AudioChoice::Copy: return "copy";
        case AudioChoice::Aac: return "aac";
        case AudioChoice::None: return "";
    }
    return "copy";
}

bool carriesAllOtherStreams(const std::vector<CarriedStream>& streams, const VideoFacts& facts, AudioChoice audio) {
    // A stream of no known kind would be mapped by kind too, and fail.
    if (facts.untypedStreams > 0) return false;
    const std::string audioCodec = otherAudioCodecFor(audio);
    // Position in `streams`; it moves on only for streams that are kept. With audio as AAC, source
    // streams 1 (audio) and 2 (subtitle) match {1, aac}, {2, copy}, but {2, srt} makes the answer
    // false.
    std::size_t at = 0;
    int lastIndex = -1;
    for (const StreamFacts& stream : facts.otherStreams) {
        const bool audible = stream.type == "audio";
        if (audible && audioCodec.empty()) continue;
        // Mapped by kind, the streams go in the order of their indexes.
        if (at == streams.size() || streams[at].index != stream.index || stream.index <= lastIndex) return false;
        if (streams[at].codec != (audible ? audioCodec : "copy")) return false;
        lastIndex = stream.index;
        ++at;
    }
    // Entries left over in `streams` match no source stream.
    return at == streams.size();
}

std::vector<CarriedStream> carriedStreams(const FfmpegTools& tools, const std::string& input,
                                          const VideoFacts& facts, const std::string& output, AudioChoice audio) {
    std::vector<CarriedStream> wanted;
    std::vector<const StreamFacts*> sources;
    for (const StreamFacts& stream : facts.otherStreams) {
        if (stream.type == "audio" && audio == AudioChoice::None) continue;
        wanted.push_back({stream.index, stream.type == "audio" && audio == AudioChoice::Aac ? "aac" : "copy"});
        sources.push_back(&stream);
    }
    if (wanted.empty()) return wanted;
    bool allKnown = true;
    for (std::size_t at = 0; at < wanted.size(); ++at) {
        allKnown = allKnown && wanted[at].codec == "copy" && knownToFit(muxerForName(output), *sources[at]);
    }
    if (allKnown) return wanted;
    const std::string extension = extensionOf(output);
    if (muxerTakes(tools, input, wanted, extension)) return wanted;
    if (!writesVideo(tools, extension)) {
        throw CliError(output + ": ffmpeg knows no video container for this name; end it in .mp4, .mkv, .mov or "
                                "another extension ffmpeg writes");
    }
    // One at a time, to say which stream does not fit.
    std::vector<CarriedStream> taken;
    for (std::size_t at = 0; at < wanted.size(); ++at) {
        if (const std::optional<CarriedStream> form = formTaken(tools, input, *sources[at], wanted[at], output)) {
            taken.push_back(*form);
        }
    }
    return taken;
}

}  // namespace vanisk::cli
