// Folders: making one for a command's outputs, and listing one for an image
// sequence.
#pragma once

#include <string>
#include <vector>

namespace vanisk::cli {

// Creates the folder unless it exists (its parent must); throws CliError
// naming it when that fails or a file of that name is in the way.
void makeFolder(const std::string& folder);

// The names (not paths) of the entries of `folder`, "." and ".." left out,
// in no particular order; throws CliError naming the folder when it cannot
// be read.
std::vector<std::string> listFolder(const std::string& folder);

}  // namespace vanisk::cli
