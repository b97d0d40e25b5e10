/*
 * Makes and lists folders through the Windows API, turning failures into a CliError that names the
 * folder.
 */
#include <windows.h>

#include "app/cli_error.h"
#include "system/folders.h"
#include "system/windows_error_win32.h"

namespace vanisk::cli {

void makeFolder(const std::string& folder) {
    if (!CreateDirectoryA(folder.c_str(), nullptr)) {
        const DWORD code = GetLastError();
        // An existing name passes here; the attributes below decide whether it is a folder or a
        // file in the way.
        if (code != ERROR_ALREADY_EXISTS) throw CliError(folder + ": cannot create the folder: " + windowsErrorText(code));
    }
    const DWORD attributes = GetFileAttributesA(folder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
        throw CliError(folder + ": exists and is not a folder");
}

std::vector<std::string> listFolder(const std::string& folder) {
    WIN32_FIND_DATAA entry{};
    // The search takes a pattern, not a folder: "frames" becomes "frames\*", and an empty name
    // means the current folder.
    const std::string pattern = (folder.empty() ? std::string(".") : folder) + "\\*";
    const HANDLE listing = FindFirstFileA(pattern.c_str(), &entry);
    if (listing == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        // An empty drive root has not even "." to match, so nothing found means an empty list.
        if (code == ERROR_FILE_NOT_FOUND) return {};
        throw CliError(folder + ": cannot read the folder: " + windowsErrorText(code));
    }
    std::vector<std::string> names;
    // The first entry came with FindFirstFileA, so it is handled before asking for the next.
    do {
        const std::string name = entry.cFileName;
        if (name != "." && name != "..") names.push_back(name);
    } while (FindNextFileA(listing, &entry));
    FindClose(listing);
    return names;
}

}  // namespace vanisk::cli
