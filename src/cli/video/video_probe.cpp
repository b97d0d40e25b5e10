#include "video/video_probe.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <utility>

#include "system/child_process.h"
#include "system/interrupt.h"
#include "app/cli_error.h"
#include "video/probe_json.h"

namespace vanisk::cli {

namespace {

using Section = std::map<std::string, std::string>;

// Takes both "30000/1001" and "16:9". Text without a separator gives 0/1, and so does "N/A", whose
// slash splits it into two parts that read as 0.
Rational parseRational(const std::string& text) {
    Rational rational;
    const std::size_t slash = text.find_first_of("/:");
    if (slash == std::string::npos) return rational;
    rational.numerator = std::atoll(text.substr(0, slash).c_str());
    rational.denominator = std::atoll(text.substr(slash + 1).c_str());
    // "0/0" would otherwise leave a zero denominator; every unusable value ends up as 0/1.
    if (!rational.valid()) rational = Rational{0, 1};
    return rational;
}

// An unknown time and a true zero both come back as 0, so callers treat 0 as not known.
double parseSeconds(const Section& section, const std::string& key) {
    const auto found = section.find(key);
    if (found == section.end() || found->second.empty() || found->second == "N/A") return 0;
    return std::atof(found->second.c_str());
}

std::string field(const Section& section, const std::string& key) {
    const auto found = section.find(key);
    return found == section.end() ? "" : found->second;
}

std::string readAll(int descriptor) {
    std::string text;
    char buffer[4096];
    for (;;) {
        const long got = readFully(descriptor, buffer, sizeof buffer);
        // A read error ends the text just as the end of the pipe does; the caller judges by the
        // exit status.
        if (got <= 0) break;
        text.append(buffer, static_cast<std::size_t>(got));
        if (text.size() > (1u << 20)) break;  // no file has that many streams
    }
    return text;
}

}  // namespace

bool VideoFacts::variableRate() const {
    // Cross-multiplying compares the fractions exactly: 50/2 equals 25/1, while 30000/1001 against
    // 30/1 gives 30000 and 30030, a varying rate.
    if (averageFrameRate.valid() && frameRate.valid() &&
        averageFrameRate.numerator * frameRate.denominator != frameRate.numerator * averageFrameRate.denominator) {
        return true;
    }
    // Some containers (Matroska) report the base rate as the average too:
    // a count of frames that does not fill the duration at that rate tells.
    if (frameCountExact && duration > 0 && frameRate.valid()) {
        // The margin absorbs rounding in the duration: 10 s at 25 fps expects 250 frames, so 249
        // is steady and 240 varies. An estimated count is the same product rounded and could never
        // differ, hence the exact flag.
        return std::fabs(static_cast<double>(frameCount) - duration * frameRate.value()) > 1.5;
    }
    return false;
}

Rational VideoFacts::outputRate() const {
    if (!frameRate.valid()) return averageFrameRate;
    if (!variableRate()) return frameRate;
    // A varying clip at its base rate keeps every frame at its time (some
    // shown twice); a base rate far above the average would mostly repeat.
    double average = averageFrameRate.value();
    // The measured average replaces the reported one, which may only repeat the base rate.
    if (frameCountExact && duration > 0) average = static_cast<double>(frameCount) / duration;
    if (average > 0 && frameRate.value() > 2 * average) {
        // With a base rate of 120 and 300 frames in 10 s the average is 30, so a reported 30/1 is
        // used. A reported 120/1 contradicts the measurement, and the base rate stays.
        return averageFrameRate.valid() && averageFrameRate.value() <= 2 * average ? averageFrameRate : frameRate;
    }
    return frameRate;
}

int64_t VideoFacts::outputFrames() const {
    if (!variableRate()) return frameCount;
    // A varying clip without a duration gives 0 even when its frames were counted.
    return duration > 0 ? std::llround(duration * outputRate().value()) : 0;
}

void setCountedFrames(VideoFacts& facts, int64_t frames) {
    // A failed count reads as 0 and must not replace an estimate or mark it exact.
    if (frames <= 0) return;
    facts.frameCount = frames;
    facts.frameCountExact = true;
}

std::string ffmpegPath(const std::string& path) {
    // "file:" keeps ffmpeg from reading "-x.mp4" as an option or "http:x"
    // as a protocol; the muxer is still chosen by the extension.
    return "file:" + path;
}

namespace {

// A stream's answer as flat fields: its own values, its dispositions as
// "DISPOSITION:name", and the values of its side data (the rotation).
Section streamFields(const JsonValue& stream) {
    Section fields;
    for (const auto& [name, value] : stream.members) {
        if (name == "disposition") {
            for (const auto& [kind, flag] : value.members) fields["DISPOSITION:" + kind] = flag.scalar();
        } else if (name == "side_data_list") {
            for (const JsonValue& sideData : value.items) {
                for (const auto& [key, entry] : sideData.members) fields[key] = entry.scalar();
            }
        } else {
            fields[name] = value.scalar();
        }
    }
    return fields;
}

// Sorts the streams: the first video one that is no cover picture is the
// one filtered; the others of a known kind go along. Returns the filtered
// one's fields, or null where there is none.
const Section* sortStreams(const std::vector<Section>& streams, VideoFacts& facts) {
    const Section* video = nullptr;
    for (const Section& stream : streams) {
        const std::string type = field(stream, "codec_type");
        const int index = std::atoi(field(stream, "index").c_str());
        if (type == "video" && video == nullptr && field(stream, "DISPOSITION:attached_pic") != "1") {
            video = &stream;
            facts.videoStream = index;
        } else if (type == "audio" || type == "subtitle" || type == "attachment" || type == "data") {
            facts.otherStreams.push_back({index, type, field(stream, "codec_name")});
        } else if (type != "video") {
            ++facts.untypedStreams;
        }
    }
    return video;
}

// The picture: its size as shown, format, colours, fields and rates.
void readPicture(const Section& video, VideoFacts& facts) {
    facts.width = std::atoi(field(video, "width").c_str());
    facts.height = std::atoi(field(video, "height").c_str());
    facts.pixelFormat = field(video, "pix_fmt");
    facts.colourMatrix = field(video, "color_space");
    facts.colourRange = field(video, "color_range");
    facts.colourPrimaries = field(video, "color_primaries");
    facts.colourTransfer = field(video, "color_transfer");
    facts.fieldOrder = field(video, "field_order");
    facts.frameRate = parseRational(field(video, "r_frame_rate"));
    facts.averageFrameRate = parseRational(field(video, "avg_frame_rate"));
    if (!facts.frameRate.valid()) facts.frameRate = facts.averageFrameRate;
    facts.sampleAspect = parseRational(field(video, "sample_aspect_ratio"));
    // ffmpeg turns frames upright as it decodes them: a quarter turn swaps
    // the sides, and the picture is filtered and written as it is shown.
    const long rotation = std::labs(std::atol(field(video, "rotation").c_str())) % 180;
    if (rotation == 90) {
        std::swap(facts.width, facts.height);
        std::swap(facts.sampleAspect.numerator, facts.sampleAspect.denominator);
        if (!facts.sampleAspect.valid()) facts.sampleAspect = Rational{0, 1};
    }
}

// Where the video starts in the file, how long it lasts, its bit rate and
// its frames, from the stream's fields or else the container's.
void readTiming(const Section& video, const Section& format, VideoFacts& facts) {
    const double videoStart = parseSeconds(video, "start_time");
    const double fileStart = parseSeconds(format, "start_time");
    facts.videoDelay = videoStart > fileStart ? videoStart - fileStart : 0;
    facts.duration = parseSeconds(video, "duration");
    if (facts.duration <= 0) {
        facts.duration = parseSeconds(format, "duration") - facts.videoDelay;
        if (facts.duration < 0) facts.duration = 0;
    }
    // A transport stream tells no stream's rate: the file's, audio and all,
    // is then the closest to the video's.
    facts.bitRate = std::atoll(field(video, "bit_rate").c_str());
    if (facts.bitRate <= 0) facts.bitRate = std::atoll(field(format, "bit_rate").c_str());
    if (facts.bitRate < 0) facts.bitRate = 0;
    const std::string frames = field(video, "nb_frames");
    if (!frames.empty() && frames != "N/A" && std::atoll(frames.c_str()) > 0) {
        facts.frameCount = std::atoll(frames.c_str());
        facts.frameCountExact = true;
    } else if (facts.duration > 0 && facts.frameRate.valid()) {
        facts.frameCount = std::llround(facts.duration * facts.frameRate.value());
    }
}

}  // namespace

std::optional<VideoFacts> parseProbeOutput(const std::string& text) {
    const std::optional<JsonValue> answer = parseJson(text);
    if (!answer || answer->kind != JsonValue::Kind::Object) return std::nullopt;
    // The streams at the top level are all of them, each once; a transport
    // stream lists them again under its programs, which are not read.
    std::vector<Section> streams;
    if (const JsonValue* listed = answer->member("streams")) {
        for (const JsonValue& stream : listed->items) streams.push_back(streamFields(stream));
    }
    Section format;
    if (const JsonValue* container = answer->member("format")) format = streamFields(*container);
    VideoFacts facts;
    const Section* video = sortStreams(streams, facts);
    if (video == nullptr) return facts;
    readPicture(*video, facts);
    readTiming(*video, format, facts);
    return facts;
}

std::optional<int64_t> countVideoPackets(const std::string& ffprobe, const std::string& path,
                                         const std::string& selector) {
    ChildProcess counter({ffprobe, "-v", "error", "-count_packets", "-select_streams", selector, "-show_entries",
                          "stream=nb_read_packets", "-of", "json", ffmpegPath(path)},
                         ChildInput::Null, ChildOutput::Pipe);
    const std::string text = readAll(counter.outputDescriptor());
    counter.closeOutput();
    const bool counted = counter.wait();
    throwIfInterrupted();
    if (!counted) return std::nullopt;
    const std::optional<JsonValue> answer = parseJson(text);
    const JsonValue* streams = answer ? answer->member("streams") : nullptr;
    if (streams == nullptr || streams->items.empty()) return std::nullopt;
    const JsonValue* packets = streams->items.front().member("nb_read_packets");
    if (packets == nullptr) return std::nullopt;
    const std::string count = packets->scalar();
    if (count.empty() || count.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    return std::atoll(count.c_str());
}

VideoFacts probeVideo(const std::string& ffprobe, const std::string& path) {
    ChildProcess probe({ffprobe, "-v", "error", "-show_entries",
                        "stream=index,codec_type,codec_name,pix_fmt,color_space,color_range,color_primaries,"
                        "color_transfer,field_order,width,height,r_frame_rate,avg_frame_rate,nb_frames,"
                        "duration,start_time,sample_aspect_ratio,bit_rate:stream_side_data=rotation:"
                        "stream_disposition=attached_pic:format=duration,start_time,bit_rate",
                        "-of", "json", ffmpegPath(path)},
                       ChildInput::Null, ChildOutput::Pipe);
    const std::string text = readAll(probe.outputDescriptor());
    probe.closeOutput();
    const bool succeeded = probe.wait();
    // Ctrl-C kills the probe too; what it printed by then says nothing.
    throwIfInterrupted();
    if (!succeeded) {
        std::string reason = probe.lastErrorLine();
        for (std::size_t at = reason.find(ffmpegPath(path)); at != std::string::npos;
             at = reason.find(ffmpegPath(path), at + path.size())) {
            reason.replace(at, ffmpegPath(path).size(), path);
        }
        throw CliError(path + ": not a video ffmpeg can read" + (reason.empty() ? "" : " (" + reason + ")"));
    }
    const std::optional<VideoFacts> answer = parseProbeOutput(text);
    if (!answer) throw CliError(path + ": ffprobe gave an answer vanisk cannot read");
    VideoFacts facts = *answer;
    if (facts.videoStream < 0) throw CliError(path + ": has no video stream");
    if (!facts.frameCountExact) {
        // No count in the header: count the packets (demuxing only, no
        // decoding), which also shows whether the rate varies.
        const std::optional<int64_t> count = countVideoPackets(ffprobe, path, std::to_string(facts.videoStream));
        if (count) setCountedFrames(facts, *count);
    }
    if (facts.width <= 0 || facts.height <= 0 || facts.width > 16384 || facts.height > 16384) {
        throw CliError(path + ": the video size " + std::to_string(facts.width) + "x" + std::to_string(facts.height) +
                       " is not usable");
    }
    if (!facts.outputRate().valid()) throw CliError(path + ": the video has no frame rate");
    return facts;
}

}  // namespace vanisk::cli
