/*
 * Makes a freshly named folder under the system's temporary directory and deletes it with its
 * contents when the object goes. The constructor either leaves path_ naming a folder it made
 * itself, or throws.
 */
#include "system/scratch_folder.h"

#include <chrono>
#include <filesystem>
#include <system_error>

#include "app/cli_error.h"

namespace vanisk::cli {

namespace fs = std::filesystem;

ScratchFolder::ScratchFolder() {
    std::error_code error;
    const fs::path base = fs::temp_directory_path(error);
    if (error) throw CliError("no temporary folder to work in: " + error.message());
    // A name no other run picks: the clock's ticks, tried again on a clash.
    const auto ticks = static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        // Ticks of 1000000010 leave 3, so the names tried are vanisk-3-0, vanisk-3-1 and so on.
        const fs::path candidate = base / ("vanisk-" + std::to_string(ticks % 1000000007ull) + "-" +
                                           std::to_string(attempt));
        // False without an error means the folder was already there, so the next number is tried.
        if (fs::create_directory(candidate, error)) {
            path_ = candidate.string();
            return;
        }
        if (error) throw CliError(base.string() + ": cannot make a temporary folder: " + error.message());
    }
    throw CliError(base.string() + ": cannot make a temporary folder: every name tried is taken");
}

ScratchFolder::~ScratchFolder() {
    std::error_code ignored;
    // The overload with an error code reports failure without throwing, as this may run while
    // another error unwinds.
    fs::remove_all(path_, ignored);
}

}  // namespace vanisk::cli
