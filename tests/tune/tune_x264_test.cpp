// The tuning on generated clips compressed with x264, where the real logo
// was burnt in before compression and the pasted ones come after it: the
// codec noise the tuning adds must make the places judge as the real logo's
// area does.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>

#include "app/clip_tuning.h"
#include "app/sampled_clip.h"
#include "app/set_logo_model.h"
#include "generated_clip.h"
#include "plugin/linked_core.h"
#include "plugin/tune_evaluator.h"
#include "support/video_fixtures.h"
#include "tune/rule_proposal.h"
#include "tune/run_score.h"
#include "tune/worker_threads.h"

namespace vanisk::tune::test {
namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 180;
constexpr int kFrames = 120;
// Spans x 236 to 300 and y 12 to 40, inside the 320 x 180 frame. The corner is repeated in the
// bitmap set's name prefix in the test below, so the two must change together.
constexpr PixelRect kLogoPlace{236, 12, 64, 28};

// Built on the first call and then shared by all the parameter cases.
cli::PluginModule& plugin() {
    static cli::PluginModule module(cli::linkedPluginEntryPoints());
    return module;
}

void writeRaw(const std::string& path, const std::vector<uint32_t>& pixels) {
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(pixels.data()), static_cast<std::streamsize>(pixels.size() * 4));
}

// The frames through x264 (quality 23, 4:2:0) and back to BGRA.
std::vector<uint32_t> throughX264(const vanisk::test::TempFolder& folder, const std::string& name,
                                  const std::vector<uint32_t>& pixels) {
    const std::string raw = folder.file(name + ".bgra");
    const std::string encoded = folder.file(name + ".mp4");
    const std::string decoded = folder.file(name + "-decoded.bgra");
    writeRaw(raw, pixels);
    const std::string size = std::to_string(kWidth) + "x" + std::to_string(kHeight);
    // Raw video has no header, so format, size and rate must stand before -i, where ffmpeg applies
    // them to the input.
    vanisk::test::runFfmpeg({"-f", "rawvideo", "-pix_fmt", "bgra", "-s", size, "-r", "25", "-i", raw, "-c:v", "libx264",
                             "-crf", "23", "-pix_fmt", "yuv420p", encoded});
    vanisk::test::runFfmpeg({"-i", encoded, "-f", "rawvideo", "-pix_fmt", "bgra", decoded});
    // Sized from the input, which relies on the decoded clip having the same frame size and frame
    // count.
    std::vector<uint32_t> result(pixels.size());
    std::ifstream file(decoded, std::ios::binary);
    file.read(reinterpret_cast<char*>(result.data()), static_cast<std::streamsize>(result.size() * 4));
    return result;
}

struct X264Case {
    LogoKind kind;
    bool trapShows;  // colour correction wins on the places without the codec's noise
};

class TuneX264 : public ::testing::TestWithParam<X264Case> {};

// Tunes on the logo clip alone, then uses the clean clip, which the tuner never receives, to
// measure the chosen settings where the logo really is. The built-in settings and a coarse grid,
// measured the same way, give the lower and upper marks.
TEST_P(TuneX264, ChosenSettingsComeCloseToTheBestAtTheRealLogo) {
    SKIP_WITHOUT_FFMPEG();
    const KnownLogo logo = makeKnownLogo(GetParam().kind, kLogoPlace.width, kLogoPlace.height);
    GeneratedClip clip = makeClip(logo, kLogoPlace, kWidth, kHeight, kFrames, 0.0, 7);
    vanisk::test::TempFolder folder;
    // The clean reference is compressed too, so the comparison does not charge the settings with
    // loss the codec causes even without a logo.
    clip.clean = throughX264(folder, "clean", clip.clean);
    clip.withLogo = throughX264(folder, "logo", clip.withLogo);
    writeRaw(folder.file("clip.bgra"), clip.withLogo);
    const std::string set = writeBitmapSet(folder.path(), "logo_x_236_y_12_", bitmapSetOf(logo));

    cli::ClipTuning request;
    request.settings.settings = {{"--logo", set}};
    request.measuredSet = set;
    const cli::SampledClip sampled = cli::openRawClip(folder.file("clip.bgra"), kWidth, kHeight);
    // The model is derived from the settings, so --logo must already be in them; the proposal is
    // in turn derived from the model.
    request.logo = cli::logoModelOfSettings(plugin(), request.settings, kWidth, kHeight);
    request.options.proposal = ruleBasedProposal(request.logo);
    request.options.threads = 4;
    request.options.seconds = 86400;  // the search, not the machine's speed, is under test
    const cli::TunedProposal tuned = cli::tuneOnClip(plugin(), request, sampled);
    ASSERT_TRUE(tuned.result.measured);

    const Evaluator evaluate = cli::pluginEvaluator(plugin(), request.settings, set);
    const CropRun input = cropRun(clipViews(clip, 0, kFrames), kLogoPlace);
    const CropRun clean = cropRun(clipViews(clip, 0, kFrames, true), kLogoPlace);
    // Each call fills its own output and only reads the shared input and clean runs, which lets
    // the grid's workers call it at the same time.
    auto realPsnr = [&](const TuneSettings& settings) {
        CropRun output;
        output.resizeLike(input);
        evaluate(settings, input, output);
        return psnrOf(scoreRun(output, clean));
    };
    // A grid of the settings that matter most, at the real logo itself.
    std::vector<TuneSettings> grid;
    for (int32_t alpha : {0, 64, 128, 192, 224, 255}) {
        for (int32_t bb : {0, 5, 10}) {
            for (int32_t b3 : {20, 255}) {
                TuneSettings settings;
                settings[kAlpha] = alpha;
                settings[kRectangleBlur] = bb;
                // At alpha 255 b3 is inert, so both of its values collapse to the built-in 20. The
                // 36 entries therefore hold 33 different settings.
                settings[searchedIndex(&FilterInstance::b3)] = alpha == 255 ? 20 : b3;
                grid.push_back(settings);
            }
        }
    }
    std::vector<double> gridPsnr(grid.size());
    std::atomic<std::size_t> next{0};
    runOnThreads(4, [&](std::size_t) {
        // The atomic counter hands each index to one worker, and each result has its own element,
        // so no lock is needed. A worker stops when its index reaches the grid's size.
        for (std::size_t k = next++; k < grid.size(); k = next++) gridPsnr[k] = realPsnr(grid[k]);
    });
    const double bestOfGrid = *std::max_element(gridPsnr.begin(), gridPsnr.end());
    const double chosen = realPsnr(tuned.result.chosen);
    const double defaults = realPsnr(kBuiltInSettings);
    // With defaults at 30 dB and a grid best of 36 dB, the choice would have to exceed both 31 and
    // 35.5 dB. It may also beat the grid, whose steps are coarse.
    EXPECT_GT(chosen, defaults + 1.0);
    EXPECT_GT(chosen, bestOfGrid - 0.5);
    std::printf("%s: real logo %.2f dB chosen (%s), %.2f defaults, %.2f best of the grid\n",
                logoKindName(GetParam().kind), chosen, settingsFlags(tuned.result.chosen).c_str(), defaults,
                bestOfGrid);

    if (!GetParam().trapShows) return;
    // Without the codec's noise on the pasted logo, correction looks far
    // better on the places than it is at the real logo.
    cli::ClipTuning noiseless = request;
    // Replaces only the degrading step with one that does nothing; logo, proposal and limits stay
    // those of the first run, so a different outcome comes from the missing noise.
    noiseless.options.degrade = [](CropRun&, std::size_t, std::size_t) {};
    const cli::TunedProposal fooled = cli::tuneOnClip(plugin(), noiseless, sampled);
    // The trap has two halves: the score on the pasted places rises by more than 10 dB, yet the
    // settings it leads to lose more than 1 dB at the real logo against the first choice.
    EXPECT_GT(fooled.result.chosenScore.psnr, tuned.result.chosenScore.psnr + 10);
    EXPECT_GT(chosen, realPsnr(fooled.result.chosen) + 1.0);
}

INSTANTIATE_TEST_SUITE_P(LogoKinds, TuneX264,
                         ::testing::Values(X264Case{LogoKind::TranslucentWhiteText, true},
                                           X264Case{LogoKind::BoxUnderText, false},
                                           X264Case{LogoKind::FadingText, true}));

}  // namespace
}  // namespace vanisk::tune::test
