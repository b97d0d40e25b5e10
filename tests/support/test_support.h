// Shared fixtures: generated bitmaps, temporary folders, instances and the
// vanisk executable.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "abi/host_records.h"
#include "filter/filter_instance.h"

namespace vanisk::test {

// A 24-bit picture, rows from the bottom (stored order), pixels 0xRRGGBB.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;  // index row * width + column, row 0 = bottom

    Picture(int w, int h, uint32_t fill = 0) : width(w), height(h), pixels(static_cast<std::size_t>(w) * h, fill) {}
    uint32_t& at(int row, int column) { return pixels[static_cast<std::size_t>(row) * width + column]; }
};

// The bytes of a 24-bit bottom-up BMP file of the picture.
std::vector<uint8_t> bmpBytes(const Picture& picture);
void writeFile(const std::string& path, const std::vector<uint8_t>& bytes);
void writeBmp(const std::string& path, const Picture& picture);
std::string readFile(const std::string& path);

// A fresh folder, removed with everything in it at the end of the test.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// A zero-filled record, as the host allocates one, freed with its blocks.
struct InstanceDeleter {
    void operator()(FilterInstance* instance) const;
};
using InstancePtr = std::unique_ptr<FilterInstance, InstanceDeleter>;
InstancePtr makeInstance();

// A frame of the host: a top-down buffer presented bottom-up through a
// negative pitch, with an activation record over it.
struct TestFrame {
    int width;
    int height;
    std::vector<uint32_t> topDown;
    FrameRecord record{};

    TestFrame(int w, int h);
    // Pixel at stored row (0 = bottom of the picture) and column.
    uint32_t& stored(int row, int column);
};

FilterActivation makeActivation(FilterInstance& instance, TestFrame& source, TestFrame& destination,
                                FrameStateInfo* frameState = nullptr);

struct CommandResult {
    int status;
    std::string out;
    std::string err;
};

// Runs the vanisk executable (or `executable`) with these arguments, no shell.
CommandResult runVanisk(const std::vector<std::string>& arguments, const std::string& executable = "");
std::string vaniskExecutable();

}  // namespace vanisk::test
