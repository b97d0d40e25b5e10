#include "system/atomic_output.h"

#include <cerrno>
#include <cstring>

#include "app/cli_error.h"
#include "system/file_system.h"
#include "system/pending_files.h"

namespace vanisk::cli {

AtomicOutput::~AtomicOutput() {
    if (stream_ != nullptr) std::fclose(stream_);
    if (!committed_) {
        removeFile(temporaryPath_.c_str());
        unregisterPendingFile(temporaryPath_);
    }
}

void AtomicOutput::closeStream() {
    if (stream_ == nullptr) return;
    const bool failed = std::fclose(stream_) != 0;
    stream_ = nullptr;
    if (failed) throw CliError(outputPath_ + ": writing failed: " + std::strerror(errno));
}

void AtomicOutput::commit() {
    if (stream_ != nullptr) {
        const bool failed = !flushToDisk(stream_);
        closeStream();
        if (failed) throw CliError(outputPath_ + ": writing failed: " + std::strerror(errno));
    }
    if (const std::string error = replaceFile(temporaryPath_, outputPath_); !error.empty()) {
        throw CliError(outputPath_ + ": cannot replace it: " + error);
    }
    committed_ = true;
    unregisterPendingFile(temporaryPath_);
}

}  // namespace vanisk::cli
