// Child processes started from an argument list, never through a shell, so
// no file name can become a command or an option of its own. POSIX only.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace vanisk::cli {

// stdin: /dev/null, or a pipe we write; TwoPipes adds a second pipe we write
// on the child's descriptor 3 (ffmpeg's pipe:3), for what it reads apart
// from the stream on stdin. Not with ChildOutput::TwoPipes.
enum class ChildInput { Null, Pipe, TwoPipes };
// stdout: /dev/null, or a pipe we read; TwoPipes adds a second pipe on the
// child's descriptor 3 (ffmpeg's pipe:3) for a second output.
enum class ChildOutput { Null, Pipe, TwoPipes };

class ChildProcess {
public:
    // Starts `arguments[0]` (looked up on PATH) in a process group of its own,
    // so a Ctrl-C at the terminal reaches only us and we end the child
    // ourselves. Its stderr goes to an unlinked file read after it ended, so
    // a chatty child never blocks on a full pipe. Throws CliError when the
    // program cannot be started.
    ChildProcess(const std::vector<std::string>& arguments, ChildInput input, ChildOutput output);
    ~ChildProcess();  // kills and reaps a child still running
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    int inputDescriptor() const { return input_; }    // -1 without a pipe
    int outputDescriptor() const { return output_; }  // -1 without a pipe
    int secondOutputDescriptor() const { return secondOutput_; }  // -1 without TwoPipes
    int secondInputDescriptor() const { return secondInput_; }    // -1 without TwoPipes
    void closeInput();  // both inputs
    void closeSecondInput();
    void closeOutput();  // both outputs

    // Waits for the child to end; returns true when it exited with status 0.
    bool wait();
    void kill();
    // What ended the child, for messages: "exit status 1", "signal 9".
    std::string endReason() const;
    // The last line of its stderr that says something, or "".
    std::string lastErrorLine() const;

private:
    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
    int secondOutput_ = -1;
    int secondInput_ = -1;
    int errorFile_ = -1;
    int status_ = 0;
    bool reaped_ = false;
};

// The program's full path when it is on PATH, or "".
std::string findProgram(const std::string& name);

// Reads `size` bytes unless the stream ends first or an interrupt was
// requested; returns the count read, or -1 with errno set (EINTR after an
// interrupt).
long readFully(int descriptor, void* buffer, std::size_t size);
// Writes all bytes; returns false with errno set (EPIPE when the reader left,
// EINTR after an interrupt).
bool writeFully(int descriptor, const void* buffer, std::size_t size);

}  // namespace vanisk::cli
