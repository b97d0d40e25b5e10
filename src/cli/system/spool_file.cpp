/*
 * Composes the error that SpoolFile's constructor, read and write throw on failure.
 */
#include "system/spool_file.h"

#include "app/cli_error.h"

namespace vanisk::cli {

void SpoolFile::fail(const std::string& what, const std::string& reason) const {
    // Rounded up, and multiplied in 64 bits even where size_t has 32: 1000001 bytes give 2 MB.
    const uint64_t megabytes = (static_cast<uint64_t>(slotBytes_) * slots_ + 999999) / 1000000;
    throw CliError(folder_ + ": cannot " + what + " the temporary file " + purpose_ + " (" + std::to_string(slots_) +
                   " of " + std::to_string(slotBytes_) + " bytes, " + std::to_string(megabytes) + " MB): " + reason +
                   "; set " + kFolderVariable + " to a folder with room");
}

}  // namespace vanisk::cli
