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
#include "app/motion_fill_look_ahead.h"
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

// Picture `path` of the sequence into `frame`, `width` x `height` pixels
// (the first picture's size), or only its first `rows` rows (0: all);
// throws CliError naming the file when it has another size or cannot be
// read.
void readSequenceFrame(const std::string& path, int32_t width, int32_t height, uint32_t* frame, int32_t rows = 0) {
    const BgraImage image = readSequenceImage(path, rows);
    if (image.width != width || image.height != height) {
        throw CliError(path + ": " + std::to_string(image.width) + "x" + std::to_string(image.height) +
                       ", while the sequence's first picture is " + std::to_string(width) + "x" +
                       std::to_string(height));
    }
    const std::size_t wanted = static_cast<std::size_t>(width) * static_cast<std::size_t>(rows > 0 ? rows : height) * 4;
    std::copy_n(image.pixels.begin(), std::min(wanted, image.pixels.size()), reinterpret_cast<uint8_t*>(frame));
}

// The rows down to the last the bands reach: all the look-ahead reads.
int32_t rowsOfBands(const std::vector<extract::PixelRect>& bands) {
    int32_t rows = 0;
    for (const extract::PixelRect& band : bands) rows = std::max(rows, band.y + band.height);
    return rows;
}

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

    BgraImage first = readSequenceImage(inputs.front());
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
    // The motion fill needs the pictures up to `reach` after each one: the
    // files are read a second time, ahead, so that no frame waits (the
    // borrowers' bands are all it holds), a PNG only down to the bands'
    // last row. A file that goes missing or changes size in between is
    // refused when the run reads it.
    std::unique_ptr<MotionFillLookAhead> lookAhead;
    if (options.motionFill) {
        lookAhead = std::make_unique<MotionFillLookAhead>(
            options.motionFill->settings,
            motionFillLogos(plugin, options.filter, filter, *options.motionFill, width, height, 0, 0), width, height,
            AheadPicture::Whole, options.imagePattern);
        const int32_t rows = rowsOfBands(lookAhead->bands());
        lookAhead->readAheadWith([&inputs, width, height, rows, next = std::size_t{0}](uint32_t* picture) mutable {
            if (next == inputs.size()) return false;
            readSequenceFrame(inputs[next++], width, height, picture, rows);
            return true;
        });
    }
    WrittenFiles written;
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
        if (i == 0) {
            std::copy(first.pixels.begin(), first.pixels.end(), reinterpret_cast<uint8_t*>(source.data()));
            first = BgraImage{};  // not held for the whole run
        } else {
            readSequenceFrame(inputs[i], width, height, source.data());
        }
        const uint32_t* result = filter.processOrPass(source.data(), destination.data());
        if (lookAhead) {
            // Blended into the picture the filter wrote, or passed.
            uint32_t* picture = result == source.data() ? source.data() : destination.data();
            lookAhead->complete(source.data(), result, picture);
        }
        write(result);
    }
    if (lookAhead) lookAhead->finish(static_cast<int64_t>(inputs.size()));
    filter.end();
    written.keep();
    return 0;
}

}  // namespace vanisk::cli
