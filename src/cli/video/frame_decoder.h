// The ffmpeg process in front of the filter: it turns any video file into
// top-down BGRA frames on a pipe, or into whole frames in the source's own
// planar YUV plus the logo's crop in BGRA on a second pipe. POSIX only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "system/child_process.h"
#include "video/crop_reader.h"
#include "video/ffmpeg_tools.h"
#include "video/rectangle_frames.h"
#include "video/video_probe.h"

namespace vanisk::cli {

struct DecodeOptions {
    int64_t firstFrame = 0;  // > 0: seek there first (the fast preview)
    int64_t maxFrames = 0;   // 0: all
    int64_t sampleEvery = 0; // > 1: only frames 0, N, 2N, ... are handed over (not with a crop)
    int threads = 0;         // the decoder's threads; 0: ffmpeg's choice, one per core
    // Set: the decoder hands over each frame twice, whole in `yuv` (the
    // source's own format) and this crop of it in BGRA.
    std::optional<CropRectangle> crop;
    // More than one: the BGRA picture is these parts of the frame instead,
    // stacked top down, each at the left of rows as wide as the widest;
    // `crop` then has that picture's size (its position is not used).
    std::vector<CropRectangle> stacked;
    // The format the whole frame is cut in: the source's own YUV, or
    // "bgra" to cut the crop out of the frame converted as a whole, as the
    // decoder without a crop converts it.
    YuvFormat yuv;
    // With a crop: the BGRA picture alone, read as nextCrop() reads it, and
    // no whole frame (a second decoder that looks ahead at the logo's band).
    bool cropOnly = false;
};

// A decoder of a whole clip with a crop, started before the clip is probed:
// ffmpeg takes about a tenth of a second to load its libraries, which it does
// while ffprobe reads the file; then it waits on its standard input for the
// filter graph, which needs the probe's answers. Dropped unused, it is killed.
class WaitingDecoder {
public:
    WaitingDecoder(const FfmpegTools& tools, const std::string& input, int threads);

private:
    friend class FrameDecoder;
    std::unique_ptr<ChildProcess> process_;
};

// The decoder's threads beside an encoder that takes the machine: a quarter
// of the cores, at least four.
int decoderThreadsBesideEncoder();

class FrameDecoder {
public:
    FrameDecoder(const FfmpegTools& tools, const std::string& input, const VideoFacts& facts,
                 const DecodeOptions& options = {});
    // Hands the waiting decoder its filter graph. `options` must hold a crop
    // and no seek, count or sampling, and the threads it was started with.
    FrameDecoder(WaitingDecoder waiting, const std::string& input, const VideoFacts& facts,
                 const DecodeOptions& options);
    ~FrameDecoder();
    // Reads the next frame (width x height BGRA pixels, top row first; with
    // a crop, a YUV frame of yuvFrameBytes); false at the end. Throws
    // CliError when reading fails or an interrupt arrived. Not with cropOnly.
    bool next(void* frame);
    // With a crop: the BGRA crop of the next frame, read on a thread of its
    // own so that it may be taken on another thread than next(). False when
    // the crops ended; with cropOnly, ffmpeg's end is then checked as
    // finish() checks it.
    bool nextCrop(uint32_t* crop);
    // Waits for ffmpeg; throws CliError with its reason when it failed.
    void finish();
    // After the end: the last error ffmpeg reported while decoding (a
    // damaged file), "" when it reported none.
    std::string errorLine() const;

private:
    void startCrops();
    std::string input_;
    std::size_t frameBytes_;
    std::size_t cropBytes_;
    bool cropOnly_ = false;
    std::unique_ptr<ChildProcess> process_;
    std::unique_ptr<CropReader> crops_;  // with a crop only
};

}  // namespace vanisk::cli
