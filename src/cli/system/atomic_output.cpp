#include "system/atomic_output.h"

#include <cerrno>
#include <cstring>

#include "app/cli_error.h"
#include "system/file_system.h"

namespace vanisk::cli {

void checkExistingOutput(const std::string& outputPath, ExistingOutput existing) {
    const FileFacts facts = examineFile(outputPath);
    if (!facts.exists) return;
    if (facts.folder) throw CliError(outputPath + ": is a folder, not a file");
    // A device or a pipe cannot be replaced by a finished file: the output
    // would take its place (as root, even /dev/full's) or never reach it.
    if (!facts.regular) throw CliError(outputPath + ": is a device or a pipe, not a file; write to a file");
    // A file that is marked read-only is kept even with -y: it is how a
    // recording is protected from a mistyped command.
    if (!facts.writable) throw CliError(outputPath + ": exists and is read-only; it is kept");
    if (existing == ExistingOutput::Refuse) throw CliError(outputPath + " exists; -y replaces it");
}

void AtomicOutput::closeStream() {
    if (stream_ == nullptr) return;
    const bool failed = std::fclose(stream_) != 0;
    stream_ = nullptr;
    if (failed) throw CliError(outputPath_ + ": writing failed: " + std::strerror(errno));
}

}  // namespace vanisk::cli
