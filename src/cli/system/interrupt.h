// Ctrl-C and SIGTERM during a render (on Windows: Ctrl-C, Ctrl-Break and the
// console closing): the handler only records the request and, on POSIX,
// kills the registered children (which also ends any read blocked on their
// pipes); the main loop sees the flag, cleans up (temporary files and
// folders go as their owners unwind) and exits non-zero.
#pragma once

#ifndef _WIN32
#include <sys/types.h>
#endif

namespace vanisk::cli {

// Installs the handlers (POSIX: without SA_RESTART, so blocked calls return
// EINTR, and SIGPIPE ignored, so a reader that left shows as EPIPE; Windows:
// a console control handler); the previous dispositions come back on
// destruction. On Windows a closing console ends the process once the
// handler returns, so the handler waits there until the guard is destroyed,
// that is until the command has unwound and removed its temporaries.
class InterruptGuard {
public:
    InterruptGuard();
    ~InterruptGuard();
    InterruptGuard(const InterruptGuard&) = delete;
    InterruptGuard& operator=(const InterruptGuard&) = delete;
};

// The signal that arrived, or 0 (Windows: SIGINT for Ctrl-C and Ctrl-Break,
// SIGTERM for the console closing, the user logging off or a shutdown).
int interruptSignal();
inline bool interruptRequested() { return interruptSignal() != 0; }

#ifndef _WIN32
// Children the handler kills; a slot holds one pid, -1 when free.
void registerChildForInterrupt(pid_t pid);
void unregisterChildForInterrupt(pid_t pid);
#endif

// Throws the CliError of an interrupted run ("interrupted by Ctrl-C") with
// the shell's status for the signal, when one arrived.
void throwIfInterrupted();

}  // namespace vanisk::cli
