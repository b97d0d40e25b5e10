// Reading a Config(...) line in the editor's script syntax.
#pragma once

#include <string>

#include "plugin/plugin_host.h"

namespace vanisk::cli {

constexpr std::size_t kMaxConfigPathLength = 1023;

// Parses `Config("path", n1, ..., n14)`, optionally preceded by the object
// path the editor writes (VirtualDub.video.filters.instance[0].) and followed
// by a semicolon. In the string, \\ stands for \; a path with a double quote
// (written \") or a zero byte is refused, since the line the plug-in writes
// back could not carry it. Returns an empty string on success, else what is
// wrong, in one line.
std::string parseConfigLine(const std::string& line, ConfigArguments& arguments);

// The same line with another path (argument 1), written as the plug-in
// writes one (backslashes doubled); the rest of the line as it stands. The
// line must be one parseConfigLine reads.
std::string configLineWithPath(const std::string& line, const std::string& path);

// Integer argument `argument` of the line, numbered as the settings table
// numbers Config arguments (the path is 0, the integers 1 .. 14).
int32_t& configInteger(ConfigArguments& arguments, int argument);

}  // namespace vanisk::cli
