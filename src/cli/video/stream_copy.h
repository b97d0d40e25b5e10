// Which of the source's other streams (audio, subtitles, attachments such
// as fonts, data) go into the output beside the video, and in what form:
// unchanged where the output's container holds them, text subtitles in the
// container's own text format, audio as --audio says. Asked of ffmpeg's own
// muxer. POSIX only.
#pragma once

#include <string>
#include <vector>

#include "video/ffmpeg_tools.h"
#include "video/frame_encoder.h"
#include "video/video_probe.h"

namespace vanisk::cli {

// --audio: the source's audio copied, converted to AAC, or left out.
enum class AudioChoice { Copy, Aac, None };

// The streams of `input` that go into `output` (its container chosen by its
// extension), tried with ffmpeg itself. Throws CliError for an audio stream
// the container cannot hold as it is (the user picks another container or
// --audio aac); any other stream it cannot hold is left out with a note.
std::vector<CarriedStream> carriedStreams(const FfmpegTools& tools, const std::string& input,
                                          const VideoFacts& facts, const std::string& output, AudioChoice audio);

// Whether `streams` (as carriedStreams chose them) are all of the source's
// streams but its video ones, in its order, audio converted or left out as
// `audio` says and the rest copied: what an encoder started before the probe
// is told to carry.
bool carriesAllOtherStreams(const std::vector<CarriedStream>& streams, const VideoFacts& facts, AudioChoice audio);

// The audio codec of such a choice, as EncodeTarget::otherAudioCodec names it.
std::string otherAudioCodecFor(AudioChoice audio);

}  // namespace vanisk::cli
