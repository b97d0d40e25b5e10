#include "app/sampled_clip.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <memory>

#include "app/cli_error.h"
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

std::vector<int64_t> planRunStarts(int64_t frames, int runs, int length) {
    if (frames <= 0) frames = kUnknownLengthFrames;
    std::vector<int64_t> starts;
    if (length <= 0 || runs <= 0) return starts;
    const int64_t fitting = frames / length;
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

SampledClip openRawClip(const std::string& path, int32_t width, int32_t height) {
    if (path == "-") {
        throw CliError("tune: --raw reads frames from over the whole clip, so INPUT must be a file, not standard input",
                       kUsageStatus);
    }
    const std::size_t frameBytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    const FileFacts facts = examineFile(path);
    if (!facts.exists) throw CliError(path + ": " + facts.error);
    if (facts.folder) throw CliError(path + ": is a folder, not a file");
    if (!facts.regular) throw CliError(path + ": is not a plain file; tuning reads frames from over the whole clip");
    const std::string frameSize = std::to_string(width) + "x" + std::to_string(height);
    if (facts.size == 0 || facts.size % frameBytes != 0) {
        throw CliError(path + ": " + std::to_string(facts.size) + " bytes is not a whole number of " + frameSize +
                       " frames of " + std::to_string(frameBytes) + " bytes");
    }
    std::shared_ptr<std::FILE> file(std::fopen(path.c_str(), "rb"), [](std::FILE* f) {
        if (f != nullptr) std::fclose(f);
    });
    if (!file) throw CliError(path + ": " + std::strerror(errno));

    SampledClip clip;
    clip.width = width;
    clip.height = height;
    clip.frames = static_cast<int64_t>(facts.size / frameBytes);
    const int64_t frames = clip.frames;
    clip.readRun = [file, path, frameBytes, frames](int64_t first, int count, std::vector<uint32_t>& pixels) {
        if (first >= frames) return 0;
        const int64_t available = std::min<int64_t>(count, frames - first);
        const int64_t offset = first * static_cast<int64_t>(frameBytes);
        if (seekTo(file.get(), offset) != 0) {
            throw CliError(path + ": cannot seek to frame " + std::to_string(first) + ": " + std::strerror(errno));
        }
        const std::size_t before = pixels.size();
        pixels.resize(before + static_cast<std::size_t>(available) * frameBytes / 4);
        const std::size_t wanted = static_cast<std::size_t>(available) * frameBytes;
        if (std::fread(pixels.data() + before, 1, wanted, file.get()) != wanted) {
            throw CliError(path + ": reading failed at frame " + std::to_string(first));
        }
        return static_cast<int>(available);
    };
    return clip;
}

}  // namespace vanisk::cli
