#include "cli_error.h"
#include "run_options.h"

namespace vanisk::cli {

// Placeholder until the ffmpeg pipeline lands.
int runVideoFile(PluginModule&, const RunCommandOptions&, ArgumentList&) {
    throw CliError("run: video files are not supported yet; use --raw WxH", kUsageStatus);
}

}  // namespace vanisk::cli
