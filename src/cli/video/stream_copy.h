// Which of the source's other streams (audio, subtitles) go into the output
// unchanged, asked of ffmpeg's own muxer. POSIX only.
#pragma once

#include <string>
#include <vector>

#include "video/ffmpeg_tools.h"
#include "video/video_probe.h"

namespace vanisk::cli {

// The audio and subtitle streams of `input` that the container of `output`
// (chosen by its extension) can hold, tried with ffmpeg itself. Throws
// CliError for an audio stream it cannot hold (the user picks another
// container); a subtitle stream it cannot hold is left out with a note.
std::vector<int> streamsToCopy(const FfmpegTools& tools, const std::string& input, const VideoFacts& facts,
                               const std::string& output);

}  // namespace vanisk::cli
