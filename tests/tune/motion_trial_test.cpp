// The motion trial with a fake evaluator that rebuilds the logo's masked
// pixels as flat grey: on a pan the borrowed pixels bring the picture back
// and the fill is turned on; on a still shot nothing can be borrowed and it
// stays off; the figures never depend on the threads; a budget with
// nothing left measures nothing; and a stretch handed a frame at a time is
// pasted and measured as one handed whole.
#include "tune/motion_trial.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "tune/tune_samples.h"

namespace vanisk::tune {
namespace {

constexpr int kWidth = 256;
constexpr int kHeight = 128;
constexpr PixelRect kLogo{112, 10, 28, 20};
constexpr int kFrames = 32;

// A smooth random texture: a grid of random levels every 6 pixels, read
// bilinearly, in three channels.
uint32_t texture(int x, int y) {
    const auto level = [](int gx, int gy, int c) {
        uint32_t h = static_cast<uint32_t>(gx) * 73856093u ^ static_cast<uint32_t>(gy) * 19349663u ^
                     static_cast<uint32_t>(c) * 83492791u;
        h ^= h >> 13;
        h *= 0x5bd1e995u;
        h ^= h >> 15;
        return static_cast<double>(h % 200 + 28);
    };
    const int gx = x / 6, gy = y / 6;
    const double fx = (x % 6) / 6.0, fy = (y % 6) / 6.0;
    uint32_t pixel = 0;
    for (int c = 0; c < 3; ++c) {
        const double top = level(gx, gy, c) + fx * (level(gx + 1, gy, c) - level(gx, gy, c));
        const double bottom = level(gx, gy + 1, c) + fx * (level(gx + 1, gy + 1, c) - level(gx, gy + 1, c));
        pixel |= static_cast<uint32_t>(std::lround(top + fy * (bottom - top))) << (16 - 8 * c);
    }
    return pixel;
}

// The clip a camera panning `pan` pixels every `every` frames sees; the
// logo is not in it (the trial pastes it at the places; at the real logo's
// place it only has to be left alone).
std::vector<uint32_t> pannedClip(int pan, int frames = kFrames, int every = 1) {
    std::vector<uint32_t> pixels(static_cast<std::size_t>(kWidth) * kHeight * frames);
    for (int f = 0; f < frames; ++f)
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                pixels[(static_cast<std::size_t>(f) * kHeight + y) * kWidth + x] = texture(x + pan * f / every + 40, y + 30);
    return pixels;
}

std::vector<FrameView> viewsOf(const std::vector<uint32_t>& pixels) {
    std::vector<FrameView> views;
    const int frames = static_cast<int>(pixels.size() / (static_cast<std::size_t>(kWidth) * kHeight));
    for (int f = 0; f < frames; ++f) {
        FrameView view;
        view.pixels = reinterpret_cast<const uint8_t*>(pixels.data() + static_cast<std::size_t>(f) * kWidth * kHeight);
        view.width = kWidth;
        view.height = kHeight;
        view.stride = static_cast<ptrdiff_t>(kWidth) * 4;
        view.number = 500 + f;
        views.push_back(view);
    }
    return views;
}

// An opaque white logo whose middle is rebuilt.
TuneSamples samplesOn(const std::vector<FrameView>& views) {
    LogoModel logo;
    logo.rect = kLogo;
    const std::size_t pixels = static_cast<std::size_t>(kLogo.width) * kLogo.height;
    logo.opacity.assign(pixels * 3, 0.0f);
    logo.colour.assign(pixels * 3, 255.0f);
    logo.mask.assign(pixels, 0);
    for (int row = 3; row < kLogo.height - 3; ++row) {
        for (int column = 3; column < kLogo.width - 3; ++column) {
            const std::size_t k = static_cast<std::size_t>(row) * kLogo.width + column;
            logo.mask[k] = 1;
            for (int c = 0; c < 3; ++c) logo.opacity[k * 3 + c] = 1.0f;
        }
    }
    TuneSamples samples = startSamples(logo, kWidth, kHeight, 4);
    EXPECT_EQ(addSampleRun(samples, std::vector<FrameView>(views.begin(), views.begin() + 8)), "");
    return samples;
}

// Grey where the mask is, the input elsewhere.
Evaluator greyRebuild(const LogoModel& logo) {
    return [&logo](const TuneSettings&, const CropRun& input, CropRun& output) {
        output.pixels = input.pixels;
        for (int f = 0; f < input.frameCount; ++f) {
            for (std::size_t k = 0; k < input.framePixels(); ++k)
                if (logo.mask[k]) output.frame(f)[k] = 0x808080;
        }
    };
}

MotionChoice tryOn(int pan, int threads, int reaches = 2) {
    const std::vector<uint32_t> pixels = pannedClip(pan);
    const std::vector<FrameView> views = viewsOf(pixels);
    const TuneSamples samples = samplesOn(views);
    TuneOptions options;
    options.threads = threads;
    options.degrade = [](CropRun&, std::size_t, std::size_t) {};
    const Evaluator evaluate = greyRebuild(samples.logo);
    MotionTrial trial(samples, kBuiltInSettings, evaluate, options, CodecNoise{}, reaches);
    EXPECT_EQ(trial.addStretch(views), "");
    return trial.choice();
}

TEST(MotionTrial, APanTurnsTheFillOnForAClearGain) {
    const MotionChoice pan = tryOn(3, 4);
    ASSERT_TRUE(pan.measured);
    EXPECT_TRUE(pan.on);
    EXPECT_EQ(pan.candidates, 2);
    EXPECT_EQ(pan.scoredFrames, kFrames - 1);
    EXPECT_GT(pan.with.psnr, pan.without.psnr + 5);
    EXPECT_LE(pan.with.flicker, pan.without.flicker);
}

// A pixel every four frames: the middle of the 22-pixel mask comes into
// view some 50 frames away, beyond the default reach, and the trial, which
// borrows from the frames around the scored ones, chooses a longer one.
TEST(MotionTrial, ASlowPanChoosesALongReach) {
    const std::vector<uint32_t> pixels = pannedClip(1, 130, 4);
    const std::vector<FrameView> views = viewsOf(pixels);
    const TuneSamples samples = samplesOn(views);
    TuneOptions options;
    options.degrade = [](CropRun&, std::size_t, std::size_t) {};
    const Evaluator evaluate = greyRebuild(samples.logo);
    MotionTrial trial(samples, kBuiltInSettings, evaluate, options, CodecNoise{},
                      static_cast<int>(std::size(kMotionReaches)));
    EXPECT_EQ(trial.addStretch(views), "");
    const MotionChoice slow = trial.choice();
    EXPECT_TRUE(slow.on);
    EXPECT_EQ(slow.candidates, static_cast<int>(std::size(kMotionReaches)));
    EXPECT_EQ(slow.scoredFrames, kMotionScoredFrames - 1);
    EXPECT_GT(slow.reach, kMotionReaches[0]);
}

TEST(MotionTrial, AStillShotLeavesItOff) {
    const MotionChoice still = tryOn(0, 4);
    ASSERT_TRUE(still.measured);
    EXPECT_FALSE(still.on);
    // Nothing was borrowed: the filter's own output, to the last bit.
    EXPECT_EQ(still.with.psnr, still.without.psnr);
    EXPECT_EQ(still.with.flicker, still.without.flicker);
    EXPECT_EQ(still.reach, kMotionReaches[0]);
}

TEST(MotionTrial, TheChoiceIsTheSameOnAnyNumberOfThreads) {
    const MotionChoice one = tryOn(2, 1);
    const MotionChoice many = tryOn(2, 5);
    EXPECT_EQ(one.on, many.on);
    EXPECT_EQ(one.reach, many.reach);
    EXPECT_EQ(one.with.psnr, many.with.psnr);
    EXPECT_EQ(one.with.flicker, many.with.flicker);
    EXPECT_EQ(one.without.psnr, many.without.psnr);
}

TEST(MotionTrial, NoBudgetLeftMeasuresNothingAndShortStretchesAreRefused) {
    const MotionChoice none = tryOn(3, 2, 0);
    EXPECT_FALSE(none.measured);
    EXPECT_FALSE(none.on);
    const std::vector<uint32_t> pixels = pannedClip(1);
    const std::vector<FrameView> views = viewsOf(pixels);
    const TuneSamples samples = samplesOn(views);
    const TuneOptions options;
    const Evaluator evaluate = greyRebuild(samples.logo);
    MotionTrial trial(samples, kBuiltInSettings, evaluate, options, CodecNoise{}, 1);
    EXPECT_NE(trial.addStretch({views[0]}), "");
    FrameView cut = views[0];
    cut.width = 100;
    EXPECT_NE(trial.addStretch({cut, cut}), "");
    EXPECT_FALSE(trial.choice().measured);
}

// The trial's pastes are made a frame at a time, as the stretch is read:
// they are the whole sequence's, the codec noise running on from one frame
// to the next as over the sequence.
TEST(MotionTrial, PastesAFrameAtATimeAsTheWholeSequence) {
    const std::vector<uint32_t> pixels = pannedClip(3);
    const std::vector<FrameView> views = viewsOf(pixels);
    const TuneSamples samples = samplesOn(views);
    const TuneOptions options;
    CodecNoise noise;
    noise.sigma[0] = 3;
    noise.sigma[1] = 4;
    noise.sigma[2] = 5;
    const std::size_t place = 1;
    const CropRun truth = cropRun(views, samples.places[place]);
    const CropRun whole = pastedLikeTheLogo(samples, options, noise, truth, place, 7);
    PasteStream stream(samples, options, noise, place, 7);
    CropRun framed = truth;
    for (int f = 0; f < truth.frameCount; ++f) {
        const CropRun& pasted = stream.paste(truth.frame(f), truth.firstFrame + f);
        ASSERT_EQ(pasted.frameCount, 1);
        EXPECT_EQ(pasted.firstFrame, truth.firstFrame + f);
        std::copy(pasted.pixels.begin(), pasted.pixels.end(), framed.frame(f));
    }
    EXPECT_NE(whole.pixels, truth.pixels);
    EXPECT_EQ(framed.pixels, whole.pixels);
}

// Handed a frame at a time, a stretch that ends short or runs long is
// dropped and leaves nothing behind: the next one measures as in a fresh
// trial, down to the seeds of its pastes.
TEST(MotionTrial, AStretchThatEndsShortOrRunsLongIsDropped) {
    const std::vector<uint32_t> pixels = pannedClip(3);
    const std::vector<FrameView> views = viewsOf(pixels);
    const TuneSamples samples = samplesOn(views);
    TuneOptions options;
    options.threads = 3;
    CodecNoise noise;
    noise.sigma[0] = noise.sigma[1] = noise.sigma[2] = 2;
    const Evaluator evaluate = greyRebuild(samples.logo);
    MotionTrial fresh(samples, kBuiltInSettings, evaluate, options, noise, 2);
    ASSERT_EQ(fresh.addStretch(views), "");
    const MotionChoice expected = fresh.choice();

    MotionTrial trial(samples, kBuiltInSettings, evaluate, options, noise, 2);
    EXPECT_NE(trial.addFrame(views[0]), "");  // before any stretch
    EXPECT_NE(trial.beginStretch(1), "");
    ASSERT_EQ(trial.beginStretch(kFrames), "");
    for (int f = 0; f < 10; ++f) ASSERT_EQ(trial.addFrame(views[static_cast<std::size_t>(f)]), "");
    EXPECT_NE(trial.endStretch(), "");
    ASSERT_EQ(trial.beginStretch(5), "");
    for (int f = 0; f < 5; ++f) ASSERT_EQ(trial.addFrame(views[static_cast<std::size_t>(f)]), "");
    EXPECT_NE(trial.addFrame(views[5]), "");
    EXPECT_FALSE(trial.choice().measured);

    ASSERT_EQ(trial.beginStretch(kFrames), "");
    for (const FrameView& view : views) ASSERT_EQ(trial.addFrame(view), "");
    ASSERT_EQ(trial.endStretch(), "");
    const MotionChoice streamed = trial.choice();
    ASSERT_TRUE(streamed.measured);
    EXPECT_EQ(streamed.scoredFrames, expected.scoredFrames);
    EXPECT_EQ(streamed.reach, expected.reach);
    EXPECT_EQ(streamed.with.psnr, expected.with.psnr);
    EXPECT_EQ(streamed.with.flicker, expected.with.flicker);
    EXPECT_EQ(streamed.without.psnr, expected.without.psnr);
    EXPECT_EQ(streamed.without.flicker, expected.without.flicker);
}

}  // namespace
}  // namespace vanisk::tune
