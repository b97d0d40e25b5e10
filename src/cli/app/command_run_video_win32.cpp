#include "app/cli_error.h"
#include "app/run_options.h"

namespace vanisk::cli {

// vanisk.exe exists to run the plug-in module itself over frames; video files
// go through the Linux host's ffmpeg path.
int runVideoFile(PluginModule&, const RunCommandOptions&, ArgumentList&) {
    throw CliError("run: vanisk.exe filters raw frames and image sequences only; use --raw WxH or --images PATTERN",
                   kUsageStatus);
}

}  // namespace vanisk::cli
