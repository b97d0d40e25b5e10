// A run of consecutive frames cut to one rectangle: what the evaluator
// filters and what the scores compare.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vanisk::tune {

struct CropRun {
    int width = 0;
    int height = 0;
    int frameCount = 0;
    int64_t firstFrame = 0;  // the number of the run's first frame in the clip
    // frameCount pictures of width x height pixels one after the other, rows
    // from the top; pixels 0xXXRRGGBB (bytes B, G, R, X), as the filter's.
    std::vector<uint32_t> pixels;
    // Frames where a sampled run begins, after the first: runs from over the
    // clip may follow one another in one sequence, as if cut together.
    std::vector<int> runStarts;

    std::size_t framePixels() const { return static_cast<std::size_t>(width) * static_cast<std::size_t>(height); }
    uint32_t* frame(int index) { return pixels.data() + framePixels() * static_cast<std::size_t>(index); }
    const uint32_t* frame(int index) const { return pixels.data() + framePixels() * static_cast<std::size_t>(index); }
    bool startsRun(int index) const {
        if (index == 0) return true;
        for (int start : runStarts) {
            if (start == index) return true;
        }
        return false;
    }
    // Appends the frames of another run of the same size.
    void appendRun(const CropRun& run) {
        if (frameCount == 0) {
            *this = run;
            return;
        }
        runStarts.push_back(frameCount);
        frameCount += run.frameCount;
        pixels.insert(pixels.end(), run.pixels.begin(), run.pixels.end());
    }
    void resizeLike(const CropRun& other) {
        width = other.width;
        height = other.height;
        frameCount = other.frameCount;
        firstFrame = other.firstFrame;
        runStarts = other.runStarts;
        pixels.resize(other.pixels.size());
    }
};

}  // namespace vanisk::tune
