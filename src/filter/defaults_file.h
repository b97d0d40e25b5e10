// The optional defaults file: pairs of an upper-case key and a decimal
// integer, read over the module-wide defaults table.
#pragma once

#include <cstdio>

#include "filter/module_defaults.h"

namespace vanisk {

// Longest key the table can hold; a longer token is skipped with its value.
constexpr int kMaxDefaultsKeyLength = 255;

// Reads pairs from an open stream the way the pattern "%s\t%d" of formatted
// input does, storing each pair whose key names an entry of the table.
void readDefaultsStream(std::FILE* stream, ModuleDefaults& table);

// Opens, reads and closes the file; a file that cannot be opened changes nothing.
void readDefaultsFile(const char* path, ModuleDefaults& table);

}  // namespace vanisk
