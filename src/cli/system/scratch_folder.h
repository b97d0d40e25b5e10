// A folder of the system's temporary space that lives as long as its
// owner: files a command needs on disk for a while (the bitmap set the
// tuning measures before the real one is written) go there, and leave with
// it on every way out, a thrown error or an interrupt turned into one.
#pragma once

#include <string>

namespace vanisk::cli {

class ScratchFolder {
public:
    // Creates a fresh folder; throws CliError when the temporary space
    // takes none.
    ScratchFolder();
    ~ScratchFolder();  // removes the folder and all in it
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& path() const { return path_; }

private:
    std::string path_;
};

}  // namespace vanisk::cli
