// The subcommands of vanisk. Each takes the arguments after its name and
// returns the exit status; errors are thrown as CliError.
#pragma once

#include "app/argument_list.h"
#include "plugin/plugin_host.h"

namespace vanisk::cli {

int runConfigCommand(PluginModule& plugin, ArgumentList& arguments);
int runInfoCommand(PluginModule& plugin, ArgumentList& arguments);
int runRunCommand(PluginModule& plugin, ArgumentList& arguments);
int runExtractCommand(PluginModule& plugin, ArgumentList& arguments);
int runTuneCommand(PluginModule& plugin, ArgumentList& arguments);
// Video commands (POSIX builds only: they run ffmpeg).
int runPreviewCommand(PluginModule& plugin, ArgumentList& arguments);
int runDemoCommand(PluginModule& plugin, ArgumentList& arguments);

// The usage text of `vanisk --help`.
void printUsage();

}  // namespace vanisk::cli
