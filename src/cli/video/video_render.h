// `vanisk run` on video files: decode, filter, encode, and the output
// appears only when all of it succeeded. POSIX only.
#pragma once

#include <string>

#include "plugin/plugin_host.h"
#include "video/rectangle_plan.h"
#include "video/render_job.h"

namespace vanisk::cli {

// Runs the job; returns the exit status (0, or kDamagedInputStatus). Throws
// CliError for every other failure, leaving no output.
int renderVideo(PluginModule& plugin, const RenderJob& job);

// The checks every command that reads a video makes first: the input is a
// file, and an output (when given) is not the input itself.
void checkVideoInput(const std::string& input, const std::string& output);

}  // namespace vanisk::cli
