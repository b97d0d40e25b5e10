// An output file that appears only when it is complete: the data go to a
// temporary file in the output's folder, renamed over the output at commit.
// Until then an existing output is untouched, and a failed run leaves nothing.
#pragma once

#include <cstdio>
#include <string>

namespace vanisk::cli {

class AtomicOutput {
public:
    // Creates the temporary file; throws CliError naming the output when its
    // folder is missing or not writable.
    explicit AtomicOutput(const std::string& outputPath);
    ~AtomicOutput();  // removes the temporary file unless committed
    AtomicOutput(const AtomicOutput&) = delete;
    AtomicOutput& operator=(const AtomicOutput&) = delete;

    std::FILE* stream() { return stream_; }
    const std::string& temporaryPath() const { return temporaryPath_; }
    // Closes the temporary file (when still open) and renames it over the output.
    void commit();
    // Closes the stream so another writer (a child process) can fill the file.
    void closeStream();

private:
    std::string outputPath_;
    std::string temporaryPath_;
    std::FILE* stream_ = nullptr;
    bool committed_ = false;
};

// Removes every temporary file still pending; safe to call from a signal handler.
void removePendingTemporaryFiles();

}  // namespace vanisk::cli
