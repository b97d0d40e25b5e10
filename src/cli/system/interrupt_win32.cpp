#include "system/interrupt.h"

#include <windows.h>

#include <atomic>
#include <csignal>

#include "app/cli_error.h"

namespace vanisk::cli {

namespace {

std::atomic<int> receivedSignal{0};

// Set when the outermost guard goes, that is once the command has unwound
// and its temporaries are gone; a closing console waits for it. Made once and
// kept for the process's life: a handler thread may still wait on it.
HANDLE unwound = nullptr;

// The system ends the process about 5 s after a close, logoff or shutdown
// event whatever the handler does; waiting less leaves the end to us.
constexpr DWORD kUnwindWaitMilliseconds = 4500;

// Runs on a thread the system starts for the event.
BOOL WINAPI onConsoleEvent(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
            receivedSignal.store(SIGINT);
            return TRUE;
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            // Returning ends the process at once: let the main thread stop
            // at its next frame or candidate and clean up first.
            receivedSignal.store(SIGTERM);
            WaitForSingleObject(unwound, kUnwindWaitMilliseconds);
            return TRUE;
        default:
            return FALSE;
    }
}

int guardDepth = 0;  // guards nest, as on POSIX

}  // namespace

InterruptGuard::InterruptGuard() {
    if (guardDepth++ > 0) return;
    receivedSignal.store(0);
    if (unwound == nullptr) unwound = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    ResetEvent(unwound);
    SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

InterruptGuard::~InterruptGuard() {
    if (--guardDepth > 0) return;
    SetConsoleCtrlHandler(onConsoleEvent, FALSE);
    SetEvent(unwound);
}

int interruptSignal() { return receivedSignal.load(); }

void throwIfInterrupted() {
    const int signalNumber = receivedSignal.load();
    if (signalNumber == 0) return;
    // The POSIX shell's status for the signal, so that scripts see the same
    // status from both builds.
    throw CliError(signalNumber == SIGINT ? "interrupted by Ctrl-C; no output written"
                                          : "stopped as the console closed; no output written",
                   128 + signalNumber);
}

}  // namespace vanisk::cli
