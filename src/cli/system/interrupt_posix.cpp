#include "system/interrupt.h"

#include <signal.h>

#include <atomic>
#include <csignal>

#include "system/atomic_output.h"
#include "app/cli_error.h"

namespace vanisk::cli {

namespace {

volatile std::sig_atomic_t receivedSignal = 0;

constexpr int kMaxChildren = 8;
std::atomic<pid_t> children[kMaxChildren] = {-1, -1, -1, -1, -1, -1, -1, -1};

struct sigaction previousInterrupt {};
struct sigaction previousTerminate {};
struct sigaction previousPipe {};

extern "C" void onInterrupt(int signalNumber) {
    receivedSignal = signalNumber;
    // kill() is async-signal-safe; a dead writer also wakes a blocked read.
    for (auto& child : children) {
        const pid_t pid = child.load();
        if (pid > 0) ::kill(pid, SIGKILL);
    }
}

int guardDepth = 0;  // guards nest (the demo renders inside its own)

}  // namespace

InterruptGuard::InterruptGuard() {
    // A nested guard keeps a signal that came before it.
    if (guardDepth++ > 0) return;
    receivedSignal = 0;
    struct sigaction action {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: a blocked read must return
    sigaction(SIGINT, &action, &previousInterrupt);
    sigaction(SIGTERM, &action, &previousTerminate);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, &previousPipe);
}

InterruptGuard::~InterruptGuard() {
    if (--guardDepth > 0) return;
    sigaction(SIGINT, &previousInterrupt, nullptr);
    sigaction(SIGTERM, &previousTerminate, nullptr);
    sigaction(SIGPIPE, &previousPipe, nullptr);
}

int interruptSignal() { return receivedSignal; }

void registerChildForInterrupt(pid_t pid) {
    for (auto& child : children) {
        pid_t expected = -1;
        if (child.compare_exchange_strong(expected, pid)) break;
    }
    // A signal that came before the registration would miss this child.
    if (receivedSignal != 0) ::kill(pid, SIGKILL);
}

void unregisterChildForInterrupt(pid_t pid) {
    for (auto& child : children) {
        pid_t expected = pid;
        child.compare_exchange_strong(expected, -1);
    }
}

void throwIfInterrupted() {
    const int signalNumber = receivedSignal;
    if (signalNumber == 0) return;
    throw CliError(signalNumber == SIGINT ? "interrupted by Ctrl-C; no output written"
                                          : "stopped by SIGTERM; no output written",
                   128 + signalNumber);
}

}  // namespace vanisk::cli
