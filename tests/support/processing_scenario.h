// A started filter instance over small generated frames, for the tests of
// the frame stages: the bitmap set is written into a temporary folder and
// loaded through the real start callback.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "filter/start_end_callbacks.h"
#include "stages/logo_rectangle.h"
#include "filter/run_callback.h"
#include "support/test_support.h"

namespace vanisk::test {

inline uint32_t grey(int value) { return static_cast<uint32_t>(value) * 0x010101u; }
inline uint32_t rgb(int red, int green, int blue) {
    return static_cast<uint32_t>(red) << 16 | static_cast<uint32_t>(green) << 8 | static_cast<uint32_t>(blue);
}

// A mask drawn as text, rows from the top of the picture down: '.' is the key
// colour (keep), any other character the mask colour (rebuild). The first
// stored pixel, bottom left, must be a '.' so that it sets the key.
inline Picture maskPicture(const std::vector<std::string>& rowsTopDown, uint32_t keyColour = 0,
                           uint32_t maskColour = 0xffffff) {
    const int height = static_cast<int>(rowsTopDown.size());
    const int width = static_cast<int>(rowsTopDown[0].size());
    Picture picture(width, height, keyColour);
    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column) {
            if (rowsTopDown[height - 1 - row][column] != '.') picture.at(row, column) = maskColour;
        }
    }
    return picture;
}

struct Scenario {
    TempFolder folder;
    InstancePtr instance = makeInstance();
    TestFrame source;
    TestFrame destination;
    FrameStateInfo frameState{};
    FilterActivation activation{};

    Scenario(int frameWidth, int frameHeight) : source(frameWidth, frameHeight), destination(frameWidth, frameHeight) {
        activation = makeActivation(*instance, source, destination, &frameState);
    }

    // Writes the files of a set, keyed by selector character ('0' black,
    // '1' white, '2' mask, '3' experimental mask), and names one of them.
    void writeSet(const std::map<char, Picture>& files, char named) {
        for (const auto& [selector, picture] : files)
            writeBmp(folder.file(std::string("logo") + selector + ".bmp"), picture);
        const std::string path = folder.file(std::string("logo") + named + ".bmp");
        std::snprintf(instance->bitmapPath, sizeof instance->bitmapPath, "%s", path.c_str());
    }

    // A mask file of its own, named directly: mask kind 1, no correction.
    void useMask(const std::vector<std::string>& rowsTopDown) { writeSet({{'2', maskPicture(rowsTopDown)}}, '2'); }

    int start() { return startInstance(*instance, activation, nullptr); }
    void startOrFail() { ASSERT_EQ(start(), 0); }

    void run(uint32_t frame) {
        frameState.currentFrame = static_cast<int32_t>(frame);
        EXPECT_EQ(runCallback(&activation, nullptr), 0);
    }

    // Stored frame row of mask row m.
    int frameRow(int m) const { return source.height - instance->logoY - instance->maskHeight + m; }
    uint32_t& in(int m, int j) { return source.stored(frameRow(m), instance->logoX + j); }
    uint32_t& out(int m, int j) { return destination.stored(frameRow(m), instance->logoX + j); }

    // The rectangle in the destination frame, for calling one stage alone.
    LogoRectangle rectangle() const { return logoRectangleIn(*instance, destination.record); }

    // Copies the source into the destination, as the run's first step does.
    void copySourceToDestination() { destination.topDown = source.topDown; }

    // Fills the rectangle of the source with rows given from mask row 0 up.
    void fillSource(const std::vector<std::vector<uint32_t>>& rowsFromBottom) {
        for (std::size_t m = 0; m < rowsFromBottom.size(); ++m) {
            for (std::size_t j = 0; j < rowsFromBottom[m].size(); ++j) {
                in(static_cast<int>(m), static_cast<int>(j)) = rowsFromBottom[m][j];
            }
        }
    }

    // The rectangle of the destination, rows from mask row 0 up.
    std::vector<std::vector<uint32_t>> rectangleOut() {
        std::vector<std::vector<uint32_t>> rows(static_cast<std::size_t>(instance->maskHeight));
        for (int m = 0; m < instance->maskHeight; ++m) {
            for (int j = 0; j < instance->maskWidth; ++j) rows[static_cast<std::size_t>(m)].push_back(out(m, j));
        }
        return rows;
    }
};

}  // namespace vanisk::test
