/*
 * Opens raw frame files and image sequences behind one interface: a frame size, a frame count and
 * a readFrames function that hands selected frames to a sink one at a time. Both readers stop
 * quietly at the end of the clip and return how many frames they delivered, while a frame that
 * cannot be read or has the wrong size throws CliError. planRunStarts works from the frame count
 * alone and picks where runs of consecutive frames should begin.
 */
#include "app/sampled_clip.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <memory>

#include "app/cli_error.h"
#include "images/image_sequence.h"
#include "system/file_system.h"

namespace vanisk::cli {

namespace {

// A clip whose length the container does not tell: its first five minutes.
constexpr int64_t kUnknownLengthFrames = 5 * 60 * 25;

// Raw files pass 2 GiB within minutes of HD: a 64-bit seek, which C
// spells differently on the two systems.
int seekTo(std::FILE* file, int64_t offset) {
#ifdef _WIN32
    return _fseeki64(file, offset, SEEK_SET);
#else
    return fseeko(file, static_cast<off_t>(offset), SEEK_SET);
#endif
}

}  // namespace

// Appends to `pixels` without clearing it, so several runs can be collected in one vector. The
// return value is the number of frames added, which can be less than `count` at the clip's end.
int SampledClip::readRun(int64_t first, int count, std::vector<uint32_t>& pixels) const {
    const std::size_t framePixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    return readFrames(first, count, 1, [&](const uint32_t* frame) { pixels.insert(pixels.end(), frame, frame + framePixels); });
}

// With 1000 frames, 4 runs and length 8, each stretch is 250 frames and the starts are 121, 371,
// 621 and 871. A frame count of zero or less means the length is unknown and a fixed one is
// assumed, so starts may then lie past the real end.
std::vector<int64_t> planRunStarts(int64_t frames, int runs, int length) {
    if (frames <= 0) frames = kUnknownLengthFrames;
    std::vector<int64_t> starts;
    if (length <= 0 || runs <= 0) return starts;
    const int64_t fitting = frames / length;
    // A short clip gets fewer runs rather than overlapping ones: 20 frames hold only 2 runs of 8,
    // starting at 1 and 11. When not even one fits, the count is 0, the loop is skipped with its
    // division by `count`, and the list stays empty.
    const int64_t count = std::min<int64_t>(runs, fitting);
    for (int64_t run = 0; run < count; ++run) {
        // The middle of each of `count` equal stretches, kept whole.
        const int64_t stretch = frames / count;
        int64_t start = run * stretch + (stretch - length) / 2;
        if (start < 0) start = 0;
        starts.push_back(start);
    }
    return starts;
}

SampledClip openRawClip(const std::string& path, int32_t width, int32_t height, const std::string& command) {
    if (path == "-") {
        throw CliError(command + ": --raw reads frames from over the whole clip, so INPUT must be a file, not standard input",
                       kUsageStatus);
    }
    // Four bytes a pixel, widened before multiplying so that the product is not computed in 32-bit
    // int: 1920x1080 gives 8294400.
    const std::size_t frameBytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    const FileFacts facts = examineFile(path);
    if (!facts.exists) throw CliError(path + ": " + facts.error);
    if (facts.folder) throw CliError(path + ": is a folder, not a file");
    if (!facts.regular) throw CliError(path + ": is not a plain file; tuning reads frames from over the whole clip");
    const std::string frameSize = std::to_string(width) + "x" + std::to_string(height);
    // A remainder usually means that the given size does not match the file. Refusing an empty
    // file as well ensures that the clip has at least one frame.
    if (facts.size == 0 || facts.size % frameBytes != 0) {
        throw CliError(path + ": " + std::to_string(facts.size) + " bytes is not a whole number of " + frameSize +
                       " frames of " + std::to_string(frameBytes) + " bytes");
    }
    // Shared because readFrames captures it and the clip can be copied: the file closes when the
    // last copy is gone. The deleter tests for null since shared_ptr calls it even when fopen
    // failed.
    std::shared_ptr<std::FILE> file(std::fopen(path.c_str(), "rb"), [](std::FILE* f) {
        if (f != nullptr) std::fclose(f);
    });
    if (!file) throw CliError(path + ": " + std::strerror(errno));

    SampledClip clip;
    clip.width = width;
    clip.height = height;
    clip.frames = static_cast<int64_t>(facts.size / frameBytes);
    const int64_t frames = clip.frames;
    clip.readFrames = [file, path, frameBytes, frames](int64_t first, int count, int step, const FrameSink& take) {
        std::vector<uint32_t> frame(frameBytes / 4);
        int got = 0;
        for (int64_t number = first; got < count && number < frames; number += step, ++got) {
            // Every frame is sought from the start of the file, so copies of the clip that share
            // the handle do not depend on where an earlier read left it.
            if (seekTo(file.get(), number * static_cast<int64_t>(frameBytes)) != 0) {
                throw CliError(path + ": cannot seek to frame " + std::to_string(number) + ": " + std::strerror(errno));
            }
            if (std::fread(frame.data(), 1, frameBytes, file.get()) != frameBytes) {
                throw CliError(path + ": reading failed at frame " + std::to_string(number));
            }
            // The same buffer is refilled for the next frame, so a sink must copy whatever it
            // wants to keep.
            take(frame.data());
        }
        return got;
    };
    return clip;
}

// The first picture is decoded here only for its size, which then holds for the whole sequence.
// Later reads decode each picture again from its file, so no more than one is held in memory
// during a read.
SampledClip openImageClip(const std::string& pattern) {
    const std::vector<std::string> files = expandImagePattern(pattern);
    const BgraImage first = readSequenceImage(files.front());
    SampledClip clip;
    clip.width = first.width;
    clip.height = first.height;
    clip.frames = static_cast<int64_t>(files.size());
    clip.readFrames = [files, width = first.width, height = first.height](int64_t start, int count, int step,
                                                                          const FrameSink& take) {
        int got = 0;
        for (int64_t number = start; got < count && number < static_cast<int64_t>(files.size());
             number += step, ++got) {
            const std::string& path = files[static_cast<std::size_t>(number)];
            const BgraImage image = readSequenceImage(path);
            // Checked only for pictures that are actually read; one of another size that no sample
            // touches goes unreported.
            if (image.width != width || image.height != height) {
                throw CliError(path + ": is " + std::to_string(image.width) + "x" + std::to_string(image.height) +
                               ", the sequence's first picture " + std::to_string(width) + "x" +
                               std::to_string(height));
            }
            take(reinterpret_cast<const uint32_t*>(image.pixels.data()));
        }
        return got;
    };
    return clip;
}

}  // namespace vanisk::cli
