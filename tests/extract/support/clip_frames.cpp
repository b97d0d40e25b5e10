/*
 * Supplies clip frames to the extraction as passes that can be run repeatedly, and puts frames
 * through the losses of video coding. Frames come either straight from the renderer or from a
 * headerless BGRA file. Colour loss is imitated in memory by halving the chroma resolution, or
 * produced for real by an ffmpeg encode and decode that leaves a raw file for the file-backed pass
 * to read. That pass must be given the clip's own width and height, since the file records
 * neither.
 */
#include "extract/support/clip_frames.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace vanisk::extract::test {

FramePass renderedFrames(const ClipSpec& clip) {
    // The clip is captured by value, so the pass may outlive the caller's copy, and each run
    // starts again at frame 0. One buffer serves all frames: a view's pixels hold only until take
    // returns.
    return [clip](const std::function<void(const FrameView&)>& take) {
        std::vector<uint8_t> bgra;
        for (int index = 0; index < clip.frames; ++index) {
            renderFrame(clip, index, bgra);
            take(FrameView{bgra.data(), clip.width, clip.height, static_cast<ptrdiff_t>(clip.width) * 4, index, 0, 0});
        }
        return true;
    };
}

namespace {

uint8_t cutToByte(double value) { return static_cast<uint8_t>(std::clamp(std::lround(value), 0L, 255L)); }

}  // namespace

// Works in place on tightly packed rows and leaves alpha as it was. Both chroma planes are
// complete before any pixel is overwritten.
void subsampleChroma(std::vector<uint8_t>& bgra, int width, int height) {
    const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
    std::vector<double> luma(pixels), blue(pixels), red(pixels);
    for (size_t p = 0; p < pixels; ++p) {
        const double b = bgra[p * 4], g = bgra[p * 4 + 1], r = bgra[p * 4 + 2];
        // Luma is rounded to whole levels in the 16 to 235 range, white giving 16 + 219 = 235.
        // Chroma stays fractional until its block is averaged, so it is rounded once.
        luma[p] = std::round(16 + (65.481 * r + 128.553 * g + 24.966 * b) / 255);
        blue[p] = 128 + (-37.797 * r - 74.203 * g + 112.0 * b) / 255;
        red[p] = 128 + (112.0 * r - 93.786 * g - 18.214 * b) / 255;
    }
    // One chroma sample per 2x2 block, their mean.
    const int chromaWidth = (width + 1) / 2, chromaHeight = (height + 1) / 2;
    std::vector<double> cb(static_cast<size_t>(chromaWidth) * chromaHeight), cr(cb.size());
    for (int row = 0; row < chromaHeight; ++row)
        for (int column = 0; column < chromaWidth; ++column) {
            double totalB = 0, totalR = 0;
            int count = 0;
            // With an odd width or height the last block is cut short, so the mean divides by the
            // pixels counted, not by four.
            for (int dy = 0; dy < 2 && 2 * row + dy < height; ++dy)
                for (int dx = 0; dx < 2 && 2 * column + dx < width; ++dx, ++count) {
                    const size_t p = static_cast<size_t>(2 * row + dy) * width + 2 * column + dx;
                    totalB += blue[p];
                    totalR += red[p];
                }
            cb[static_cast<size_t>(row) * chromaWidth + column] = std::round(totalB / count);
            cr[static_cast<size_t>(row) * chromaWidth + column] = std::round(totalR / count);
        }
    // Back up bilinearly from the blocks' centres, as decoders scale chroma.
    auto sample = [&](const std::vector<double>& plane, double u, double v) {
        u = std::clamp(u, 0.0, chromaWidth - 1.0);
        v = std::clamp(v, 0.0, chromaHeight - 1.0);
        const int u0 = static_cast<int>(u), v0 = static_cast<int>(v);
        const int u1 = std::min(u0 + 1, chromaWidth - 1), v1 = std::min(v0 + 1, chromaHeight - 1);
        const double fu = u - u0, fv = v - v0;
        auto at = [&](int cu, int cv) { return plane[static_cast<size_t>(cv) * chromaWidth + cu]; };
        return (1 - fv) * ((1 - fu) * at(u0, v0) + fu * at(u1, v0)) + fv * ((1 - fu) * at(u0, v1) + fu * at(u1, v1));
    };
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column) {
            const size_t p = static_cast<size_t>(row) * width + column;
            // Chroma sample k sits at pixel 2k + 0.5. Column 3 gives u = 1.25, three quarters of
            // sample 1 and one quarter of sample 2; column 0 gives -0.25, which sample clamps to
            // 0.
            const double u = (column - 0.5) / 2, v = (row - 0.5) / 2;
            const double b = sample(cb, u, v) - 128, r = sample(cr, u, v) - 128;
            const double y = 1.164 * (luma[p] - 16);
            bgra[p * 4] = cutToByte(y + 2.017 * b);
            bgra[p * 4 + 1] = cutToByte(y - 0.392 * b - 0.813 * r);
            bgra[p * 4 + 2] = cutToByte(y + 1.596 * r);
        }
}

bool x264Available() {
    return std::system("ffmpeg -hide_banner -loglevel error -h encoder=libx264 >/dev/null 2>&1") == 0;
}

// On success rawPath holds the decoded frames; on false it may be absent or incomplete. Both
// intermediate files are removed once the commands have run, whatever their result.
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
        // Closing flushes the buffered frames, which must be on disk before ffmpeg opens the file.
        std::fclose(out);
    }
    const std::string size = std::to_string(clip.width) + "x" + std::to_string(clip.height);
    // Raw video has no header, so pixel format and size must be stated and match what was written.
    const std::string encode = "ffmpeg -hide_banner -loglevel error -y -f rawvideo -pix_fmt bgra -s " + size +
                               " -r 25 -i '" + source + "' -c:v libx264 -preset veryfast -crf " +
                               std::to_string(crf) + " -pix_fmt yuv420p '" + encoded + "'";
    const std::string decode = "ffmpeg -hide_banner -loglevel error -y -i '" + encoded +
                               "' -f rawvideo -pix_fmt bgra '" + rawPath + "'";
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
        // A trailing partial frame ends the loop without being handed over.
        while (std::fread(bgra.data(), 1, bgra.size(), in) == bgra.size())
            take(FrameView{bgra.data(), width, height, static_cast<ptrdiff_t>(width) * 4, number++, 0, 0});
        std::fclose(in);
        return true;
    };
}

}  // namespace vanisk::extract::test
