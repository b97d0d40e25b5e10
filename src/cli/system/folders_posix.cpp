/*
 * Makes and lists folders with the POSIX calls, turning failures into a CliError that names the
 * folder.
 */
#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "app/cli_error.h"
#include "system/folders.h"

namespace vanisk::cli {

void makeFolder(const std::string& folder) {
    // EEXIST is no failure yet: the name may be a folder, a link to one or a plain file, which the
    // stat below tells apart.
    if (mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST)
        throw CliError(folder + ": cannot create the folder: " + std::strerror(errno));
    struct stat status {};
    if (stat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode))
        throw CliError(folder + ": exists and is not a folder");
}

std::vector<std::string> listFolder(const std::string& folder) {
    DIR* listing = opendir(folder.c_str());
    if (!listing) throw CliError(folder + ": cannot read the folder: " + std::strerror(errno));
    std::vector<std::string> names;
    while (const dirent* entry = readdir(listing)) {
        // Copied at once, since the next readdir may overwrite the entry.
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    closedir(listing);
    return names;
}

}  // namespace vanisk::cli
