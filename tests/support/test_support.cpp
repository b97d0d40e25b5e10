/*
 * Makes the inputs that the tests feed to the filter and the command, and collects what the
 * command gives back. Pictures are encoded and written as BMP files; TestFrame and makeActivation
 * wire pixel buffers and a zeroed instance into an activation record by pointer, so the frames and
 * the instance must outlive it. runVanisk catches a child's output in a TempFolder of its own and
 * returns it as strings.
 */
#include "support/test_support.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "filter/start_end_callbacks.h"
#include "bitmaps/bmp_writer.h"

extern char** environ;

namespace vanisk::test {

std::vector<uint8_t> bmpBytes(const Picture& picture) {
    return vanisk::encodeBmp(picture.width, picture.height, [&picture](int column, int row) {
        return picture.pixels[static_cast<std::size_t>(row) * picture.width + column];
    });
}

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!file) throw std::runtime_error("cannot write " + path);
}

void writeBmp(const std::string& path, const Picture& picture) { writeFile(path, bmpBytes(picture)); }

std::string readFile(const std::string& path) {
    // A file that cannot be opened reads as an empty string, so a caller cannot tell it from an
    // empty file.
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

TempFolder::TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vanisk-test-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so pattern holds the real folder name
    // afterwards.
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

void InstanceDeleter::operator()(FilterInstance* instance) const {
    // The blocks go first, since their pointers live in the record; free matches the calloc in
    // makeInstance.
    releaseInstanceBlocks(*instance);
    std::free(instance);
}

InstancePtr makeInstance() { return InstancePtr(static_cast<FilterInstance*>(std::calloc(1, sizeof(FilterInstance)))); }

TestFrame::TestFrame(int w, int h) : width(w), height(h), topDown(static_cast<std::size_t>(w) * h, 0) {
    record.depth = 32;
    record.width = w;
    record.height = h;
    // The rows pointer starts at the last row of topDown and the pitch steps back through it: for
    // 8 by 6, the start is element 40 and the pitch -32 bytes. A copied TestFrame would still
    // point into the first one's buffer.
    record.pitch = -static_cast<std::ptrdiff_t>(w) * 4;
    record.rows = topDown.data() + static_cast<std::size_t>(h - 1) * w;
}

uint32_t& TestFrame::stored(int row, int column) {
    return topDown[static_cast<std::size_t>(height - 1 - row) * width + column];
}

FilterActivation makeActivation(FilterInstance& instance, TestFrame& source, TestFrame& destination,
                                FrameStateInfo* frameState) {
    FilterActivation activation{};
    activation.filterData = &instance;
    activation.source = &source.record;
    activation.destination = &destination.record;
    activation.frameState = frameState;
    return activation;
}

std::string vaniskExecutable() { return VANISK_EXECUTABLE; }

CommandResult runVanisk(const std::vector<std::string>& arguments, const std::string& executable) {
    const std::string program = executable.empty() ? vaniskExecutable() : executable;
    TempFolder capture;
    const std::string outPath = capture.file("out");
    const std::string errPath = capture.file("err");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Files rather than pipes take the output, so the child cannot block on a full pipe while
    // waitpid waits for it.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) throw std::runtime_error("cannot start " + program);
    int status = 0;
    waitpid(child, &status, 0);
    // A child ended by a signal reports 128 plus its number, such as 134 for SIGABRT (6). Both
    // files are read here, before capture's destructor removes them.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), readFile(outPath), readFile(errPath)};
}

}  // namespace vanisk::test
