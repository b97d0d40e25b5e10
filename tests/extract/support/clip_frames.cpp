/*
 * Supplies a generated clip's frames to the extraction, either straight from the renderer or after
 * an encode and decode by the ffmpeg command. For the second way, roundTripThroughX264 has to
 * succeed before a pass from rawFileFrames is run on the same path and size. Both passes refill
 * one buffer for each frame, so a FrameView's pixels hold only until take returns.
 */
#include "extract/support/clip_frames.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace vanisk::extract::test {

// The clip is captured by value, so the pass may outlive the caller's copy, and each run starts
// again at frame 0.
FramePass renderedFrames(const ClipSpec& clip) {
    return [clip](const std::function<void(const FrameView&)>& take) {
        std::vector<uint8_t> bgra;
        for (int index = 0; index < clip.frames; ++index) {
            renderFrame(clip, index, bgra);
            take(FrameView{bgra.data(), clip.width, clip.height, static_cast<ptrdiff_t>(clip.width) * 4, index, 0, 0});
        }
        return true;
    };
}

bool x264Available() {
    return std::system("ffmpeg -hide_banner -loglevel error -h encoder=libx264 >/dev/null 2>&1") == 0;
}

bool roundTripThroughX264(const ClipSpec& clip, const std::string& rawPath, int crf) {
    const std::string source = rawPath + ".source.raw";
    const std::string encoded = rawPath + ".mp4";
    {
        FILE* out = std::fopen(source.c_str(), "wb");
        if (!out) return false;
        std::vector<uint8_t> bgra;
        for (int index = 0; index < clip.frames; ++index) {
            renderFrame(clip, index, bgra);
            std::fwrite(bgra.data(), 1, bgra.size(), out);
        }
        std::fclose(out);
    }
    const std::string size = std::to_string(clip.width) + "x" + std::to_string(clip.height);
    // Raw video has no header, so size and pixel format must be given. With yuv420p, libx264 needs
    // an even width and height.
    const std::string encode = "ffmpeg -hide_banner -loglevel error -y -f rawvideo -pix_fmt bgra -s " + size +
                               " -r 25 -i '" + source + "' -c:v libx264 -preset veryfast -crf " +
                               std::to_string(crf) + " -pix_fmt yuv420p '" + encoded + "'";
    const std::string decode = "ffmpeg -hide_banner -loglevel error -y -i '" + encoded +
                               "' -f rawvideo -pix_fmt bgra '" + rawPath + "'";
    // Decoding is tried only if encoding succeeded; the two intermediate files are removed either
    // way.
    const bool ok = std::system(encode.c_str()) == 0 && std::system(decode.c_str()) == 0;
    std::remove(source.c_str());
    std::remove(encoded.c_str());
    return ok;
}

FramePass rawFileFrames(const std::string& rawPath, int width, int height) {
    return [rawPath, width, height](const std::function<void(const FrameView&)>& take) {
        FILE* in = std::fopen(rawPath.c_str(), "rb");
        if (!in) return false;
        std::vector<uint8_t> bgra(static_cast<size_t>(width) * height * 4);
        int64_t number = 0;
        // A short read ends the loop, so an incomplete last frame is dropped: at 640x360 a frame
        // needs all 921600 bytes.
        while (std::fread(bgra.data(), 1, bgra.size(), in) == bgra.size())
            take(FrameView{bgra.data(), width, height, static_cast<ptrdiff_t>(width) * 4, number++, 0, 0});
        std::fclose(in);
        return true;
    };
}

}  // namespace vanisk::extract::test
