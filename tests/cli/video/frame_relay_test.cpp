#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "video/frame_relay.h"

namespace vanisk::cli {
namespace {

// The filter of these tests: adds 1000 to both words of a frame, into `to`
// (which may be `from`), and returns `to` as the frame to encode.
const uint32_t* addThousand(const uint32_t* from, uint32_t* to) {
    to[0] = from[0] + 1000;
    to[1] = from[1] + 1000;
    return to;
}

// Frames numbered 1..count, each filled with its number; the filter adds 1000.
struct NumberedFrames {
    explicit NumberedFrames(uint32_t frames) : count(frames) {}

    uint32_t count;
    // Number of the next frame to hand out; after a run it also tells how far reading got.
    uint32_t nextRead = 1;
    std::vector<uint32_t> written;
    uint64_t lastProgress = 0;
    uint32_t failReadAt = 0;   // 0: never
    uint32_t failWriteAt = 0;  // 0: never

    FrameRelayStages stages() {
        FrameRelayStages s;
        s.read = [this](uint32_t* frame) {
            if (nextRead == failReadAt) throw std::runtime_error("read failed");
            if (nextRead > count) return false;
            frame[0] = frame[1] = nextRead++;
            return true;
        };
        s.step = [](uint32_t* decoded, uint32_t* spare) { return addThousand(decoded, spare); };
        s.write = [this](const uint32_t* frame) {
            if (frame[0] - 1000 == failWriteAt) throw std::runtime_error("write failed");
            EXPECT_EQ(frame[0], frame[1]);
            written.push_back(frame[0]);
        };
        s.progress = [this](uint64_t done) { lastProgress = done; };
        return s;
    }
};

TEST(FrameRelay, FiltersEveryFrameOnceAndInOrder) {
    NumberedFrames frames(100);
    EXPECT_EQ(relayFrames(2, 2, frames.stages()), 100u);
    ASSERT_EQ(frames.written.size(), 100u);
    for (uint32_t i = 0; i < 100; ++i) EXPECT_EQ(frames.written[i], 1001 + i);
    EXPECT_EQ(frames.lastProgress, 100u);
}

TEST(FrameRelay, SourceAndDestinationBuffersMayDifferInSize) {
    std::vector<uint32_t> written;
    uint32_t next = 1;
    FrameRelayStages stages;
    stages.read = [&](uint32_t* frame) {
        if (next > 20) return false;
        frame[4] = next++;  // the last word of a five-word buffer
        return true;
    };
    stages.step = [](uint32_t* decoded, uint32_t* spare) -> const uint32_t* {
        spare[1] = decoded[4] + 1000;
        return spare;
    };
    stages.write = [&](const uint32_t* frame) { written.push_back(frame[1]); };
    EXPECT_EQ(relayFrames(5, 2, stages), 20u);
    ASSERT_EQ(written.size(), 20u);
    for (uint32_t i = 0; i < 20; ++i) EXPECT_EQ(written[i], 1001 + i);
}

TEST(FrameRelay, AStepMayChangeTheDecodedFrameInPlace) {
    NumberedFrames frames(50);
    FrameRelayStages stages = frames.stages();
    stages.step = [](uint32_t* decoded, uint32_t* spare) {
        EXPECT_EQ(spare, nullptr);
        return addThousand(decoded, decoded);
    };
    EXPECT_EQ(relayFrames(2, 0, stages), 50u);
    ASSERT_EQ(frames.written.size(), 50u);
    for (uint32_t i = 0; i < 50; ++i) EXPECT_EQ(frames.written[i], 1001 + i);
}

// A step may pass some frames on untouched and filter others into the spare:
// each buffer goes back to its own side, so every frame stays intact.
TEST(FrameRelay, AStepMayChooseTheSpareOrTheDecodedFramePerFrame) {
    NumberedFrames frames(200);
    FrameRelayStages stages = frames.stages();
    stages.step = [](uint32_t* decoded, uint32_t* spare) {
        return addThousand(decoded, decoded[0] % 3 == 0 ? decoded : spare);
    };
    EXPECT_EQ(relayFrames(2, 2, stages), 200u);
    ASSERT_EQ(frames.written.size(), 200u);
    for (uint32_t i = 0; i < 200; ++i) EXPECT_EQ(frames.written[i], 1001 + i);
}

TEST(FrameRelay, NoFrameIsNoWork) {
    NumberedFrames frames(0);
    EXPECT_EQ(relayFrames(2, 2, frames.stages()), 0u);
    EXPECT_TRUE(frames.written.empty());
}

TEST(FrameRelay, AReadFailureStopsTheRunAndIsRethrown) {
    NumberedFrames frames(100);
    frames.failReadAt = 30;
    EXPECT_THROW(relayFrames(2, 2, frames.stages()), std::runtime_error);
    EXPECT_LE(frames.written.size(), 29u);
}

TEST(FrameRelay, AWriteFailureStopsTheRunAndIsRethrown) {
    NumberedFrames frames(1000);
    frames.failWriteAt = 10;
    try {
        relayFrames(2, 2, frames.stages());
        FAIL() << "no exception";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "write failed");
    }
    EXPECT_EQ(frames.written.size(), 9u);
    EXPECT_LT(frames.nextRead, 100u);  // reading stopped soon after
}

}  // namespace
}  // namespace vanisk::cli
