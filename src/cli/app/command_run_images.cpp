// `vanisk run --images PATTERN OUTDIR`: the frames of an image sequence (as
// the editor's File > Export > Image sequence writes them) through the
// filter, each written as a 24-bit BMP of the same name into OUTDIR, which the
// editor reads back as a sequence. vanisk.exe runs it as vanisk does.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/cli_error.h"
#include "app/frame_window_check.h"
#include "app/motion_fill_stage.h"
#include "app/rectangle_note.h"
#include "app/run_options.h"
#include "bitmaps/bmp_writer.h"
#include "images/image_sequence.h"
#include "system/atomic_output.h"
#include "system/file_system.h"
#include "system/folders.h"

namespace vanisk::cli {

namespace {

std::string fileNameOf(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// OUTDIR/NAME.bmp for the picture at `path`.
std::string outputFor(const std::string& path, const std::string& folder) {
    std::string name = fileNameOf(path);
    const std::size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && dot > 0) name.resize(dot);
    const bool separated = !folder.empty() && (folder.back() == '/' || folder.back() == '\\');
    return folder + (separated ? "" : "/") + name + ".bmp";
}

std::vector<uint8_t> bmpOf(const uint32_t* frame, int32_t width, int32_t height) {
    return encodeBmp(width, height, [&](int column, int row) {
        return frame[static_cast<std::size_t>(height - 1 - row) * static_cast<std::size_t>(width) +
                     static_cast<std::size_t>(column)] & 0xffffffu;
    });
}

// The files this run wrote, removed unless it gets to the end: a sequence
// cut short would pass for the whole one.
class WrittenFiles {
public:
    ~WrittenFiles() {
        if (kept_) return;
        for (const std::string& file : files_) removeFile(file.c_str());
    }
    void add(const std::string& file) { files_.push_back(file); }
    void keep() { kept_ = true; }

private:
    std::vector<std::string> files_;
    bool kept_ = false;
};

}  // namespace

int runImageSequence(PluginModule& plugin, const RunCommandOptions& options) {
    const std::vector<std::string> inputs = expandImagePattern(options.imagePattern);
    const std::string& folder = options.output;
    // Every name is checked before any frame: a clash found halfway would
    // leave half a sequence.
    std::vector<std::string> outputs;
    std::set<std::string> taken;
    for (const std::string& input : inputs) {
        outputs.push_back(outputFor(input, folder));
        if (!taken.insert(outputs.back()).second) {
            throw CliError(outputs.back() + ": two pictures of the sequence would be written here (" +
                           fileNameOf(input) + " and another of the same name)");
        }
        if (sameFile(input, outputs.back())) {
            throw CliError(outputs.back() + ": the output is a picture of the sequence; write into another folder");
        }
        checkExistingOutput(outputs.back(), options.existing);
    }

    const BgraImage first = readSequenceImage(inputs.front());
    const int32_t width = first.width;
    const int32_t height = first.height;
    FrameFilter filter(plugin, options.filter, width, height);
    ClipFrames clip;
    clip.firstFrame = options.filter.firstFrame;
    clip.count = static_cast<int64_t>(inputs.size());
    checkFrameWindows(filter, options.filter, clip, options.imagePattern);
    checkRectangleMoves(plugin, options.filter, width, height, options.allowMoved);
    makeFolder(folder);

    const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    std::vector<uint32_t> source(pixels);
    std::vector<uint32_t> destination(pixels);
    std::unique_ptr<MotionFillStage> motion;
    if (options.motionFill) {
        motion = std::make_unique<MotionFillStage>(
            options.motionFill->settings,
            motionFillLogos(plugin, options.filter, filter, *options.motionFill, width, height, 0, 0), width, height, pixels);
    }
    WrittenFiles written;
    // With the motion fill, pictures go out `reach` behind those read.
    std::size_t nextOutput = 0;
    const auto write = [&](const uint32_t* frame) {
        const std::vector<uint8_t> bytes = bmpOf(frame, width, height);
        AtomicOutput output(outputs[nextOutput], options.existing);
        if (std::fwrite(bytes.data(), 1, bytes.size(), output.stream()) != bytes.size()) {
            throw CliError(outputs[nextOutput] + ": writing failed");
        }
        output.commit();
        written.add(outputs[nextOutput]);
        ++nextOutput;
    };
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const BgraImage next = i == 0 ? BgraImage{} : readSequenceImage(inputs[i]);
        const BgraImage& image = i == 0 ? first : next;
        if (image.width != width || image.height != height) {
            throw CliError(inputs[i] + ": " + std::to_string(image.width) + "x" + std::to_string(image.height) +
                           ", while the sequence's first picture is " + std::to_string(width) + "x" +
                           std::to_string(height));
        }
        std::copy(image.pixels.begin(), image.pixels.end(), reinterpret_cast<uint8_t*>(source.data()));
        const uint32_t* result = filter.processOrPass(source.data(), destination.data());
        if (motion) result = motion->push(source.data(), result, result);
        if (result != nullptr) write(result);
    }
    if (motion) {
        while (const uint32_t* held = motion->drain()) write(held);
    }
    filter.end();
    written.keep();
    return 0;
}

}  // namespace vanisk::cli
