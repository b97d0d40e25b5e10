#include "app/extract_input.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "app/cli_error.h"
#include "images/image_sequence.h"
#include "system/file_system.h"

namespace vanisk::cli {

namespace {

int seekTo(std::FILE* file, uint64_t offset) {
#ifdef _WIN32
    return _fseeki64(file, static_cast<long long>(offset), SEEK_SET);
#else
    return fseeko(file, static_cast<off_t>(offset), SEEK_SET);
#endif
}

}  // namespace

int64_t sampleSpacing(int64_t total, int64_t samples) {
    if (total <= 0 || samples <= 0 || total <= samples) return 1;
    // Rounded up, so the samples reach the end of the input.
    return (total + samples - 1) / samples;
}

ExtractInput rawFramesInput(const std::string& path, int32_t width, int32_t height, int64_t samples) {
    if (path == "-") throw CliError("extract: --raw reads a file, not standard input: the frames are read twice",
                                    kUsageStatus);
    const FileFacts facts = examineFile(path);
    if (!facts.exists) throw CliError(path + ": " + facts.error);
    if (facts.folder) throw CliError(path + ": is a folder, not a file");
    const uint64_t frameBytes = static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 4;
    const std::string frameSize = std::to_string(width) + "x" + std::to_string(height);
    if (!facts.regular) throw CliError(path + ": --raw reads a plain file: the frames are read twice");
    if (facts.size % frameBytes != 0)
        throw CliError(path + ": " + std::to_string(facts.size) + " bytes is not a whole number of " + frameSize +
                       " frames of " + std::to_string(frameBytes) + " bytes");
    if (facts.size == 0) throw CliError(path + ": holds no frame");
    ExtractInput input;
    input.name = path;
    input.width = width;
    input.height = height;
    input.totalFrames = static_cast<int64_t>(facts.size / frameBytes);
    input.sampleEvery = sampleSpacing(input.totalFrames, samples);
    input.samples = std::min(samples, (input.totalFrames + input.sampleEvery - 1) / input.sampleEvery);
    const int64_t every = input.sampleEvery;
    const int64_t count = input.samples;
    input.pass = [path, width, height, frameBytes, every, count](const std::function<void(const extract::FrameView&)>& take) {
        std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
        if (!file) throw CliError(path + ": " + std::strerror(errno));
        std::vector<uint8_t> frame(static_cast<size_t>(frameBytes));
        for (int64_t i = 0; i < count; ++i) {
            const int64_t number = i * every;
            if (seekTo(file.get(), static_cast<uint64_t>(number) * frameBytes) != 0 ||
                std::fread(frame.data(), 1, frame.size(), file.get()) != frame.size())
                throw CliError(path + ": reading frame " + std::to_string(number) + " failed");
            take(extract::FrameView{frame.data(), width, height, static_cast<ptrdiff_t>(width) * 4, number, 0, 0});
        }
        return true;
    };
    return input;
}

ExtractInput imageSequenceInput(const std::string& pattern, int64_t samples) {
    const std::vector<std::string> files = expandImagePattern(pattern);
    const BgraImage first = readSequenceImage(files.front());
    ExtractInput input;
    input.name = pattern;
    input.width = first.width;
    input.height = first.height;
    input.totalFrames = static_cast<int64_t>(files.size());
    input.sampleEvery = sampleSpacing(input.totalFrames, samples);
    input.samples = std::min(samples, (input.totalFrames + input.sampleEvery - 1) / input.sampleEvery);
    const int64_t every = input.sampleEvery;
    const int64_t count = input.samples;
    input.pass = [files, every, count, width = first.width, height = first.height](
                     const std::function<void(const extract::FrameView&)>& take) {
        for (int64_t i = 0; i < count; ++i) {
            const int64_t number = i * every;
            const std::string& path = files[static_cast<size_t>(number)];
            const BgraImage image = readSequenceImage(path);
            if (image.width != width || image.height != height)
                throw CliError(path + ": is " + std::to_string(image.width) + "x" + std::to_string(image.height) +
                               ", the sequence's first picture " + std::to_string(width) + "x" +
                               std::to_string(height));
            take(extract::FrameView{image.pixels.data(), width, height, static_cast<ptrdiff_t>(width) * 4, number, 0,
                                    0});
        }
        return true;
    };
    return input;
}

}  // namespace vanisk::cli
