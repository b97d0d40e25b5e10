// An output file that appears only when it is complete. The data go to a
// temporary file in the output's folder that is put in the output's place at
// commit; until then an existing output is untouched, and a failed run
// leaves nothing.
//
// On Linux the temporary file has no name at all (O_TMPFILE) and gets the
// output's at commit, so nothing is left behind whatever ends the process,
// SIGKILL included. Where the file system cannot do that, it is a hidden
// file named after the output and our process; a later run in the same
// folder removes such files of processes that are gone.
#pragma once

#include <cstdio>
#include <string>

namespace vanisk::cli {

// What to do when the output exists already: ffmpeg's -n and -y.
enum class ExistingOutput { Refuse, Replace };

class AtomicOutput {
public:
    // Creates the temporary file. Throws CliError naming the output when it
    // exists and `existing` refuses it, when it exists and may not be written
    // (even with Replace), or when its folder is missing or not writable. An
    // output that is a symbolic link is written through to its target.
    // `nameless` false asks for the hidden named file (a writer that needs
    // the output's extension on the path it writes).
    AtomicOutput(const std::string& outputPath, ExistingOutput existing, bool nameless = true);
    ~AtomicOutput();  // drops the temporary file unless committed
    AtomicOutput(const AtomicOutput&) = delete;
    AtomicOutput& operator=(const AtomicOutput&) = delete;

    std::FILE* stream() { return stream_; }
    // Where another process (ffmpeg) writes the file: "/proc/self/fd/N" for
    // the unnamed file, which it must inherit, or the hidden file's path.
    const std::string& temporaryPath() const { return temporaryPath_; }
    // True when temporaryPath() carries no extension, so a writer must be
    // told the file's format.
    bool unnamed() const { return anchor_ >= 0; }
    // Closes the temporary file (when still open) and puts it in the output's place.
    void commit();
    // Closes the stream so another writer (a child process) can fill the file.
    void closeStream();

private:
    void openUnnamed(const std::string& folder);
    void openHidden(const std::string& folder, const std::string& name);
    std::string outputPath_;  // as the user gave it, for messages
    std::string targetPath_;  // the file that is replaced: the output, or the target of its link
    std::string temporaryPath_;
    std::FILE* stream_ = nullptr;
    int anchor_ = -1;  // the unnamed file, open until commit
    ExistingOutput existing_;
    bool committed_ = false;
};

// Refuses an existing output as AtomicOutput does, for writers that check
// before they start (the message names `outputPath`).
void checkExistingOutput(const std::string& outputPath, ExistingOutput existing);

}  // namespace vanisk::cli
