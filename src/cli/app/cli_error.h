// The one error type of the command line: a message for the user, printed as
// one line, and the exit status.
#pragma once

#include <stdexcept>
#include <string>

namespace vanisk::cli {

struct CliError : std::runtime_error {
    explicit CliError(const std::string& message, int status = 1) : std::runtime_error(message), exitStatus(status) {}
    int exitStatus;
};

// Usage errors exit with 2, like most command-line tools.
constexpr int kUsageStatus = 2;

}  // namespace vanisk::cli
