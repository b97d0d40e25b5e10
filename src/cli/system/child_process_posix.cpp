/*
 * Runs a child program with pipes on its descriptors 0, 1 and 3 and its stderr in an unlinked
 * temporary file. The constructor sets up the descriptors, spawns the child and registers its pid,
 * so that the interrupt handler can kill it until wait() has reaped it. Callers move data with
 * readFully and writeFully, close the inputs to signal the end, then call wait(). After that,
 * endReason() and lastErrorLine() explain a failure from the saved status and the error file.
 * Descriptors held in members are -1 when closed.
 */
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "system/child_process.h"
#include "app/cli_error.h"
#include "system/interrupt.h"

extern char** environ;

namespace vanisk::cli {

namespace {
constexpr int kPipeBytes = 1 << 20;
}  // namespace

namespace {

// The file has no name once unlinked and vanishes with its last open descriptor, so nothing is
// left to remove even after a crash. If no temporary folder is found the path is empty and the
// file is made in the current folder.
int makeErrorFile() {
    std::error_code ignored;
    std::string pattern = (std::filesystem::temp_directory_path(ignored) / "vanisk-stderr-XXXXXX").string();
    const int descriptor = mkostemp(pattern.data(), O_CLOEXEC);
    if (descriptor >= 0) unlink(pattern.c_str());
    return descriptor;
}

// Resetting to -1 makes a second close harmless; the old number may by then belong to another
// file.
void closeDescriptor(int& descriptor) {
    if (descriptor >= 0) close(descriptor);
    descriptor = -1;
}

// The child's descriptors 0 to 3 are set one after another from ours; one of
// ours that is itself 0 to 3 (a host started with a standard stream closed,
// or nothing open past stderr) would be overwritten before its own turn.
// Moved above them, every source survives until it is copied.
void moveAboveChildDescriptors(int& descriptor) {
    if (descriptor < 0 || descriptor > 3) return;
    // Takes the lowest free number from 4 up and keeps close-on-exec on the copy, so the child
    // does not inherit it.
    const int moved = fcntl(descriptor, F_DUPFD_CLOEXEC, 4);
    if (moved < 0) return;  // out of descriptors: the spawn that follows fails the same way
    close(descriptor);
    descriptor = moved;
}

// "[matroska,webm @ 0x55d0c0a8e0c0] " names the part of ffmpeg; the address
// means nothing to a user.
std::string withoutAddresses(std::string line) {
    for (std::size_t at = line.find(" @ 0x"); at != std::string::npos; at = line.find(" @ 0x", at)) {
        // Skips the five characters of " @ 0x", then the hex digits: "[h264 @ 0x55d0] bad" becomes
        // "[h264] bad".
        std::size_t end = at + 5;
        while (end < line.size() && std::isxdigit(static_cast<unsigned char>(line[end]))) ++end;
        line.erase(at, end - at);
    }
    return line;
}

bool isBlank(const std::string& line) { return line.find_first_not_of(" \t\r") == std::string::npos; }

// ffmpeg's closing words after the real error, which say only that it failed.
bool isGeneric(const std::string& line) {
    static const char* const kGenericStarts[] = {"Conversion failed!", "Exiting normally",
                                                 "Error initializing output stream",
                                                 "Could not write header for output file"};
    for (const char* generic : kGenericStarts) {
        // rfind from position 0 can match only at the start of the line.
        if (line.rfind(generic, 0) == 0) return true;
    }
    const std::string invalid = ": Invalid argument";
    return line.size() > invalid.size() && line.compare(line.size() - invalid.size(), invalid.size(), invalid) == 0;
}

}  // namespace

std::string findProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string folders = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
    std::size_t start = 0;
    // The <= lets a trailing colon count as an empty last entry: for "/bin:" the second round
    // starts at 5, equal to the size, and looks in the current folder.
    while (start <= folders.size()) {
        std::size_t end = folders.find(':', start);
        if (end == std::string::npos) end = folders.size();
        std::string folder = folders.substr(start, end - start);
        // An empty entry means the current folder. Written in steps: g++ 12
        // at -O2 warns falsely (-Wrestrict) on short string assignments here.
        if (folder.empty()) folder.push_back('.');
        std::string candidate = folder;
        candidate.push_back('/');
        candidate.append(name);
        struct stat status {};
        // Folders can carry the execute bit too, so only regular files count.
        if (stat(candidate.c_str(), &status) == 0 && S_ISREG(status.st_mode) && access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
        start = end + 1;
    }
    return "";
}

// Needs at least one argument, the program. A throw from here skips the destructor, so each
// failing step closes what was opened before it.
ChildProcess::ChildProcess(const std::vector<std::string>& arguments, ChildInput input, ChildOutput output) {
    int inputPipe[2] = {-1, -1};
    int outputPipe[2] = {-1, -1};
    int secondPipe[2] = {-1, -1};  // from us on descriptor 3, or from the child there
    const bool inputPiped = input != ChildInput::Null;
    const bool piped = output != ChildOutput::Null;
    const bool secondIn = input == ChildInput::TwoPipes;
    const bool secondOut = output == ChildOutput::TwoPipes;
    if (secondIn && secondOut) throw CliError("internal error: the child's descriptor 3 is asked for twice");
    errorFile_ = makeErrorFile();
    if (errorFile_ < 0) throw CliError(std::string("cannot create a temporary file: ") + std::strerror(errno));
    // Close-on-exec keeps our ends out of the child. A child that held the write end of its own
    // stdin would never see that input end.
    if ((inputPiped && pipe2(inputPipe, O_CLOEXEC) != 0) || (piped && pipe2(outputPipe, O_CLOEXEC) != 0) ||
        ((secondIn || secondOut) && pipe2(secondPipe, O_CLOEXEC) != 0)) {
        const int error = errno;
        for (int descriptor : {inputPipe[0], inputPipe[1], outputPipe[0], outputPipe[1], secondPipe[0], secondPipe[1]}) {
            if (descriptor >= 0) close(descriptor);
        }
        closeDescriptor(errorFile_);
        throw CliError(std::string("cannot create a pipe: ") + std::strerror(error));
    }
    // The child's end of the second pipe, and ours.
    int& childSecond = secondIn ? secondPipe[0] : secondPipe[1];
    // Without a second pipe both names refer to -1, which the steps below skip.
    int& ourSecond = secondIn ? secondPipe[1] : secondPipe[0];
    // Only the child's ends need moving; our ends are not copied, and overwriting their numbers in
    // the child leaves ours open.
    for (int* descriptor : {&errorFile_, &inputPipe[0], &outputPipe[1], &childSecond}) {
        moveAboveChildDescriptors(*descriptor);
    }
    // Frames are megabytes: a larger pipe means fewer waits on either side.
    // The system may refuse the size; the default pipe still works.
    for (int descriptor : {inputPipe[1], outputPipe[0], secondOut ? ourSecond : -1}) {
        if (descriptor >= 0) fcntl(descriptor, F_SETPIPE_SZ, kPipeBytes);
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (inputPiped) {
        posix_spawn_file_actions_adddup2(&actions, inputPipe[0], 0);
    } else {
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    }
    if (piped) {
        posix_spawn_file_actions_adddup2(&actions, outputPipe[1], 1);
    } else {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    }
    // dup2 clears close-on-exec on the copy, so only descriptor 3 survives.
    if (childSecond >= 0) posix_spawn_file_actions_adddup2(&actions, childSecond, 3);
    posix_spawn_file_actions_adddup2(&actions, errorFile_, 2);

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // An ignored signal stays ignored across exec, and so does a blocked one. InterruptGuard
    // ignores SIGPIPE, so without this reset the child would inherit that.
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int signalNumber : {SIGINT, SIGTERM, SIGPIPE}) sigaddset(&defaults, signalNumber);
    sigset_t noneBlocked;
    sigemptyset(&noneBlocked);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setsigmask(&attributes, &noneBlocked);
    // Group 0 means a new group whose number is the child's own pid.
    posix_spawnattr_setpgroup(&attributes, 0);
    // Each attribute set above takes effect only with its flag.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);

    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    // The null pointer marks the end of the argument list.
    argv.push_back(nullptr);
    // Returns the error number itself, which is why the message below uses spawned and not errno.
    const int spawned = posix_spawnp(&pid_, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);

    // Our copies of the child's ends must go: with the write end of its output still open here,
    // reading would never reach the end, and with the read end of its stdin open, writing to a
    // dead child would not give EPIPE.
    if (inputPipe[0] >= 0) close(inputPipe[0]);
    if (outputPipe[1] >= 0) close(outputPipe[1]);
    if (childSecond >= 0) close(childSecond);
    input_ = inputPipe[1];
    output_ = outputPipe[0];
    (secondIn ? secondInput_ : secondOutput_) = ourSecond;
    if (spawned != 0) {
        // A failed spawn leaves the pid unspecified.
        pid_ = -1;
        closeInput();
        closeOutput();
        closeDescriptor(errorFile_);
        throw CliError("cannot start " + arguments[0] + ": " + std::strerror(spawned));
    }
    registerChildForInterrupt(pid_);
}

ChildProcess::~ChildProcess() {
    closeInput();
    closeOutput();
    if (!reaped_ && pid_ > 0) {
        // Killing first keeps wait() from blocking on a child that would run on; the wait then
        // leaves no zombie.
        kill();
        wait();
    }
    closeDescriptor(errorFile_);
}

void ChildProcess::closeInput() {
    closeDescriptor(input_);
    closeDescriptor(secondInput_);
}
// Lets the child see the end of descriptor 3 while its stdin stays open.
void ChildProcess::closeSecondInput() { closeDescriptor(secondInput_); }
void ChildProcess::closeOutput() {
    closeDescriptor(output_);
    closeDescriptor(secondOutput_);
}

// Can be called again: once reaped, the answer comes from the saved status. A child that reads its
// input to the end will not finish until closeInput() has run, so close first.
bool ChildProcess::wait() {
    if (pid_ <= 0) return false;
    if (!reaped_) {
        // EINTR: the interrupt handler has killed the child already, so the
        // next wait returns soon.
        while (waitpid(pid_, &status_, 0) < 0) {
            if (errno != EINTR) {
                // Marks a child whose status could not be had; endReason() calls it "lost".
                status_ = -1;
                break;
            }
        }
        reaped_ = true;
        // After reaping, the system may give the pid to another process, which the handler must
        // not kill.
        unregisterChildForInterrupt(pid_);
    }
    return status_ != -1 && WIFEXITED(status_) && WEXITSTATUS(status_) == 0;
}

void ChildProcess::kill() {
    // The same reuse of pids is why a reaped child is left alone. This only sends the signal;
    // wait() must still collect the child.
    if (pid_ > 0 && !reaped_) ::kill(pid_, SIGKILL);
}

std::string ChildProcess::endReason() const {
    if (!reaped_) return "still running";
    if (status_ == -1) return "lost";
    if (WIFEXITED(status_)) return "exit status " + std::to_string(WEXITSTATUS(status_));
    if (WIFSIGNALED(status_)) return std::string("signal ") + std::to_string(WTERMSIG(status_));
    return "unknown status";
}

// Prefers the last line that is neither blank nor generic: after "a.mkv: No such file" and
// "Conversion failed!" it returns the former. If all lines are generic, the last of them has to
// do.
std::string ChildProcess::lastErrorLine() const {
    if (errorFile_ < 0) return "";
    // Only the tail matters; ffmpeg may print one error per broken frame.
    struct stat status {};
    if (fstat(errorFile_, &status) != 0) return "";
    const off_t tail = 8192;
    // A 20000-byte file is read from 11808, so the first line of the tail may be cut short.
    const off_t start = status.st_size > tail ? status.st_size - tail : 0;
    std::string text(static_cast<std::size_t>(status.st_size - start), '\0');
    // The child's stderr shares this descriptor's file offset; pread does not move it.
    const ssize_t got = pread(errorFile_, text.data(), text.size(), start);
    if (got <= 0) return "";
    text.resize(static_cast<std::size_t>(got));
    std::string best;
    std::string lastSaid;
    std::size_t lineStart = 0;
    while (lineStart < text.size()) {
        // A carriage return also ends a line, so progress text rewritten in place is split into
        // its separate states.
        std::size_t lineEnd = text.find_first_of("\r\n", lineStart);
        if (lineEnd == std::string::npos) lineEnd = text.size();
        const std::string line = text.substr(lineStart, lineEnd - lineStart);
        if (!isBlank(line)) {
            lastSaid = line;
            if (!isGeneric(line)) best = line;
        }
        lineStart = lineEnd + 1;
    }
    if (best.empty()) best = lastSaid;
    best = withoutAddresses(best);
    if (best.size() > 300) best = best.substr(0, 300) + "...";
    return best;
}

// A pipe may hand over less than asked, so this loops: a request for 6000 bytes may arrive as 4096
// and 1904. A count below size means the stream ended; an error drops the count of what was
// already read.
long readFully(int descriptor, void* buffer, std::size_t size) {
    std::size_t done = 0;
    auto* bytes = static_cast<unsigned char*>(buffer);
    while (done < size) {
        const ssize_t got = read(descriptor, bytes + done, size - done);
        if (got == 0) break;
        if (got < 0) {
            // A signal that asked for no interrupt just restarts the read.
            if (errno == EINTR && !interruptRequested()) continue;
            return -1;
        }
        done += static_cast<std::size_t>(got);
    }
    return static_cast<long>(done);
}

// A write may take only part of the data, so the rest is offered again. Getting EPIPE back relies
// on SIGPIPE being ignored, as it is under an InterruptGuard; by default the signal ends the
// process.
bool writeFully(int descriptor, const void* buffer, std::size_t size) {
    std::size_t done = 0;
    const auto* bytes = static_cast<const unsigned char*>(buffer);
    while (done < size) {
        const ssize_t put = write(descriptor, bytes + done, size - done);
        if (put < 0) {
            if (errno == EINTR && !interruptRequested()) continue;
            return false;
        }
        done += static_cast<std::size_t>(put);
    }
    return true;
}

}  // namespace vanisk::cli
