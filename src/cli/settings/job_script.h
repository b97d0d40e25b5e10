// A processing-settings script (.vcf), the file the editor writes with File ›
// Save processing settings and runs with File › Load processing settings: a
// chain of filter instances in the editor's script language, one `Config`
// call each. vanisk writes one for the editor and runs the same file itself.
//
// The editor writes a chain as
//
//   VirtualDub.video.filters.Clear();
//   VirtualDub.video.filters.Add("Vanisk (0.5)");
//   VirtualDub.video.filters.instance[0].Config("C:\\logos\\news_0.bmp",2, 1, ...);
//   VirtualDub.video.filters.Add("Vanisk (0.5)");
//   VirtualDub.video.filters.instance[1].Config(...);
//
// where each Config call is the text the instance's script-string callback
// wrote, as it stands, and saves its other settings (audio, the frame subset,
// the codec, the colour depth) on lines of their own around it.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "plugin/plugin_host.h"

namespace vanisk::cli {

// Bounds of what a script may hold: a chain of a few logos over a few
// segments each is far inside them, a file that is not a script is not.
constexpr std::size_t kMaxJobScriptBytes = 1 << 20;
constexpr std::size_t kMaxJobScriptLineBytes = 8192;
constexpr std::size_t kMaxJobInstances = 256;

struct JobInstance {
    ConfigArguments config;
    std::string call;  // its Config(...) call as the script has it, without the ';'
    int line = 0;      // the script line of that call
};

struct JobScript {
    std::vector<JobInstance> instances;  // in the chain's order: frames pass the first one first
    std::vector<std::string> notes;      // what was passed over, one line each, naming the file
};

// The script that sets up a chain of instances of the filter registered as
// `filterName`, whose script-string callbacks wrote `configLines`, in order,
// as the editor writes it (lines end in CR LF, as on Windows). Throws
// CliError when a line is not a Config call the reader would take back.
std::string writeJobScript(const std::string& filterName, const std::vector<std::string>& configLines);

// The chain a script's text sets up. Only what the chain needs is read: the
// editor's other settings (audio, subset, codec, depth, mode), comments and
// declarations are passed over with one note; whatever would change what the
// chain does and cannot be honoured (another filter, clipping, an instance
// configured out of order or not at all, a malformed line) throws CliError
// as "FILE:LINE: what is wrong".
JobScript parseJobScript(const std::string& text, const std::string& fileName, const std::string& filterName);

// The same for a file; a missing, unreadable or oversized file throws
// CliError naming it. A relative bitmap path is taken from the script's own
// folder, so the chain finds its sets whatever the current folder (the
// scripts extract writes name them by absolute paths, which the editor needs).
JobScript readJobScript(const std::string& path, const std::string& filterName);

}  // namespace vanisk::cli
