#include "video/frame_splicer.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "app/cli_error.h"
#include "system/child_process.h"
#include "system/interrupt.h"

namespace vanisk::cli {

namespace {

// The two pipes a frame passes between, with each way of failing said once.
class Passage {
public:
    Passage(FrameDecoder& decoder, FrameEncoder& encoder, const std::string& input)
        : decoder_(decoder), encoder_(encoder), input_(input) {}

    // Forwards `bytes` unchanged; false when the decoder's frames ended first.
    bool forward(std::size_t bytes) {
        if (bytes == 0) return true;
        const long moved = forwardFully(decoder_.frameDescriptor(), encoder_.frameDescriptor(), bytes);
        if (moved < 0) failed();
        return static_cast<std::size_t>(moved) == bytes;
    }

    // Reads `bytes` into `band`; false when the decoder's frames ended first.
    bool read(uint8_t* band, std::size_t bytes) {
        const long got = readFully(decoder_.frameDescriptor(), band, bytes);
        throwIfInterrupted();
        if (got < 0) throw CliError(input_ + ": reading the decoded frames failed: " + std::strerror(errno));
        return static_cast<std::size_t>(got) == bytes;
    }

    void write(const uint8_t* band, std::size_t bytes) {
        if (!writeFully(encoder_.frameDescriptor(), band, bytes)) failed();
    }

private:
    [[noreturn]] void failed() {
        const int error = errno;
        throwIfInterrupted();
        if (error == EPIPE) encoder_.fail();
        throw CliError(input_ + ": passing frames to the encoder failed: " + std::strerror(error));
    }

    FrameDecoder& decoder_;
    FrameEncoder& encoder_;
    const std::string& input_;
};

}  // namespace

uint64_t spliceFrames(FrameDecoder& decoder, FrameEncoder& encoder, const SplicedFrames& frames,
                      const std::function<void(const uint32_t* crop, uint32_t* filtered)>& filter,
                      const std::function<void(uint64_t framesDone)>& progress) {
    const std::size_t frameBytes = yuvFrameBytes(frames.yuv, frames.width, frames.height);
    PlaneBand bands[3];
    cropBands(frames.crop, frames.yuv, frames.width, frames.height, bands);
    std::vector<uint8_t> planes[3];
    for (int plane = 0; plane < 3; ++plane) planes[plane].resize(bands[plane].bytes);
    const std::size_t cropPixels =
        static_cast<std::size_t>(frames.crop.width) * static_cast<std::size_t>(frames.crop.height);
    std::vector<uint32_t> crop(cropPixels);
    std::vector<uint32_t> filtered(cropPixels);
    Passage passage(decoder, encoder, frames.input);
    auto brokenOff = [&]() {
        decoder.finish();  // ffmpeg's own reason first, when it failed
        throw CliError(frames.input + ": the decoder stopped inside a frame");
    };

    uint64_t done = 0;
    for (;;) {
        // Each crop comes before its frame: the end of the crops is the end
        // of the frames, which must end there too.
        if (!decoder.nextCrop(crop.data())) {
            uint8_t extra = 0;
            if (passage.read(&extra, 1)) brokenOff();
            break;
        }
        filter(crop.data(), filtered.data());
        std::size_t at = 0;
        bool whole = true;
        for (int plane = 0; plane < 3 && whole; ++plane) {
            whole = passage.forward(bands[plane].offset - at) && passage.read(planes[plane].data(), bands[plane].bytes);
            if (!whole) break;
            uint8_t* only[3] = {nullptr, nullptr, nullptr};
            only[plane] = planes[plane].data();
            pasteBgraIntoBands(filtered.data(), frames.crop, frames.yuv, only, frames.width);
            passage.write(planes[plane].data(), bands[plane].bytes);
            at = bands[plane].offset + bands[plane].bytes;
        }
        if (!whole || !passage.forward(frameBytes - at)) brokenOff();
        ++done;
        if (progress) progress(done);
    }
    // The frames ended: ffmpeg's status says whether all of them came.
    decoder.finish();
    return done;
}

}  // namespace vanisk::cli
