// What ffprobe says about a video file: the first real video stream (cover
// pictures skipped), its rate and length, and the other streams to carry
// over. POSIX only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vanisk::cli {

struct Rational {
    int64_t numerator = 0;
    int64_t denominator = 1;
    bool valid() const { return numerator > 0 && denominator > 0; }
    double value() const { return valid() ? static_cast<double>(numerator) / static_cast<double>(denominator) : 0; }
    std::string text() const { return std::to_string(numerator) + "/" + std::to_string(denominator); }
};

struct StreamFacts {
    int index = 0;
    std::string type;   // "audio", "subtitle", "attachment", "data"
    std::string codec;  // "aac", "subrip", ...
};

struct VideoFacts {
    int videoStream = -1;  // index of the stream that is filtered
    int32_t width = 0;
    int32_t height = 0;
    std::string pixelFormat;    // as the decoder delivers it: "yuv420p", ...
    std::string colourMatrix;   // "unknown", "bt709", "smpte170m", ...
    std::string colourRange;    // "unknown", "tv", "pc"
    std::string colourPrimaries;  // "unknown", "bt709", ...
    std::string colourTransfer;   // "unknown", "bt709", "smpte2084", ...
    std::string fieldOrder;     // "progressive", "tt", "bb", "tb", "bt" or "unknown"
    Rational frameRate;         // r_frame_rate: the rate frames are timed at
    Rational averageFrameRate;  // differs from it when the rate varies
    Rational sampleAspect;      // 0/1 when unknown
    int64_t frameCount = 0;     // 0 when unknown; an estimate from the duration otherwise
    bool frameCountExact = false;  // counted: from the header or from the packets
    double duration = 0;        // seconds, 0 when unknown
    double videoDelay = 0;      // how much later than the file's start the video begins
    int64_t bitRate = 0;        // bits a second: the video stream's, else the whole file's; 0 when unknown
    std::vector<StreamFacts> otherStreams;  // audio, subtitles, attachments, data, in file order
    int untypedStreams = 0;     // streams of none of these kinds and not video, never carried

    bool variableRate() const;
    // The constant rate the output is written at: the base rate, unless a
    // varying clip's base rate is far above its average.
    Rational outputRate() const;
    // The frames the decoder hands over: the count, or for a varying rate
    // the duration at the output rate; 0 when unknown.
    int64_t outputFrames() const;
};

// `ffmpegPath(path)` form of a path: never read as an option or a protocol.
std::string ffmpegPath(const std::string& path);

// Runs ffprobe; throws CliError naming the file when it is not a video.
VideoFacts probeVideo(const std::string& ffprobe, const std::string& path);

// The packets of the video stream `selector` ("0", "v:0") in the file,
// counted by ffprobe from its JSON answer (demuxing only, no decoding);
// none when ffprobe cannot read the file.
std::optional<int64_t> countVideoPackets(const std::string& ffprobe, const std::string& path,
                                         const std::string& selector);

// Reads ffprobe's JSON answer (exposed for the tests); none when it is not
// the JSON ffprobe writes.
std::optional<VideoFacts> parseProbeOutput(const std::string& text);
// Takes a counted number of frames (for containers whose header has none).
void setCountedFrames(VideoFacts& facts, int64_t frames);

}  // namespace vanisk::cli
