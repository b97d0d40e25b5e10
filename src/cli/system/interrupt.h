// Ctrl-C and SIGTERM during a render: the handler only records the signal
// and kills the registered children (which also ends any read blocked on
// their pipes); the main loop sees the flag, cleans up and exits non-zero.
// POSIX only.
#pragma once

#include <sys/types.h>

namespace vanisk::cli {

// Installs the handlers (without SA_RESTART, so blocked calls return EINTR)
// and ignores SIGPIPE, so a reader that left shows as EPIPE; the previous
// dispositions come back on destruction.
class InterruptGuard {
public:
    InterruptGuard();
    ~InterruptGuard();
    InterruptGuard(const InterruptGuard&) = delete;
    InterruptGuard& operator=(const InterruptGuard&) = delete;
};

// The signal that arrived, or 0.
int interruptSignal();
inline bool interruptRequested() { return interruptSignal() != 0; }

// Children the handler kills; a slot holds one pid, -1 when free.
void registerChildForInterrupt(pid_t pid);
void unregisterChildForInterrupt(pid_t pid);

// Throws the CliError of an interrupted run ("interrupted by Ctrl-C") with
// the shell's status for the signal, when one arrived.
void throwIfInterrupted();

}  // namespace vanisk::cli
