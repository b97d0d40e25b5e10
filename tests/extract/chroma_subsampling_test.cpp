// A saturated logo through 4:2:0: its chroma reaches the pixels around it
// and the decoder cuts their values at 0 and 255, so that the decoded frames
// no longer follow the opacity and colour that were burnt in. The set must
// describe the frames as they are decoded, since those are what the filter
// corrects: through 4:2:0 the set's correction comes closer to the clean
// picture than one with the burnt-in opacity (fitting the set to that
// opacity there, by leaving out the cut samples or by keeping the colour
// within what the opacity allows, loses 0.3 to 0.5 dB on real footage),
// while on frames without subsampling the burnt-in opacity is the better one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "extract/support/clip_frames.h"
#include "logo_measures.h"

namespace vanisk::extract::test {
namespace {

// Pure red bars three pixels wide, two apart, of opacity 0.8: every pixel
// of the logo is an edge or next to one.
LogoLayer redBars() {
    LogoLayer layer;
    layer.width = 30;
    layer.height = 16;
    layer.alpha.assign(static_cast<size_t>(layer.width) * layer.height, 0.0f);
    layer.colour.assign(layer.alpha.size() * 3, 0.0f);
    for (int row = 3; row < layer.height - 3; ++row)
        for (int column = 3; column < layer.width - 3; ++column) {
            if ((column - 3) % 5 >= 3) continue;
            const size_t p = static_cast<size_t>(row) * layer.width + column;
            layer.alpha[p] = 0.8f;
            layer.colour[p * 3 + 2] = 255.0f;
        }
    return layer;
}

ClipSpec redBarsClip() {
    ClipSpec clip;
    clip.width = 192;
    clip.height = 108;
    clip.frames = 160;
    clip.seed = 5;
    LogoPlacement bars;
    bars.logo = redBars();
    bars.x = 21;
    bars.y = 15;
    clip.logos.push_back(bars);
    return clip;
}

// Frame `index`: the clip's picture with its contrast doubled, so that it
// reaches 0 and 255 often as broadcast colours do (`clean`), and with the
// logo burnt in (`shown`), through 4:2:0 when asked.
void renderSaturated(const ClipSpec& clip, int index, bool through420, std::vector<uint8_t>& clean,
                     std::vector<uint8_t>& shown) {
    renderBackground(clip, index, clean);
    for (size_t i = 0; i < clean.size(); ++i)
        if (i % 4 != 3) clean[i] = static_cast<uint8_t>(std::clamp(2 * (clean[i] - 128) + 128, 0, 255));
    shown = clean;
    const LogoPlacement& logo = clip.logos.front();
    for (int row = 0; row < logo.logo.height; ++row)
        for (int column = 0; column < logo.logo.width; ++column) {
            const size_t p = static_cast<size_t>(row) * logo.logo.width + column;
            const double alpha = logo.logo.alpha[p];
            uint8_t* pixel = &shown[(static_cast<size_t>(logo.y + row) * clip.width + logo.x + column) * 4];
            for (int ch = 0; ch < 3; ++ch)
                pixel[ch] =
                    static_cast<uint8_t>(std::lround((1 - alpha) * pixel[ch] + alpha * logo.logo.colour[p * 3 + ch]));
        }
    if (through420) subsampleChroma(shown, clip.width, clip.height);
}

FramePass saturatedFrames(const ClipSpec& clip, bool through420) {
    return [clip, through420](const std::function<void(const FrameView&)>& take) {
        std::vector<uint8_t> clean, shown;
        for (int index = 0; index < clip.frames; ++index) {
            renderSaturated(clip, index, through420, clean, shown);
            take(FrameView{shown.data(), clip.width, clip.height, static_cast<ptrdiff_t>(clip.width) * 4, index, 0, 0});
        }
        return true;
    };
}

// A pixel's opacity and its colour over black (alpha x L) per channel, B, G, R.
struct PixelModel {
    double transparency[3] = {1, 1, 1};  // 1 - alpha
    double overBlack[3] = {0, 0, 0};
};

// What the set's bitmaps say, in the terms of their keys: b = kb + a (L - kb)
// and w = kw + a (L - kw), so 1 - a = (w - b) / (kw - kb) and
// a L = b - kb (1 - a).
PixelModel setModel(const LogoSet& set, int column, int row) {
    const uint8_t* black = set.overBlack.pixel(column, row);
    const uint8_t* white = set.overWhite.pixel(column, row);
    const int blackKey[3] = {set.blackKey.blue, set.blackKey.green, set.blackKey.red};
    const int whiteKey[3] = {set.whiteKey.blue, set.whiteKey.green, set.whiteKey.red};
    PixelModel model;
    for (int ch = 0; ch < 3; ++ch) {
        model.transparency[ch] = (white[ch] - black[ch]) / static_cast<double>(whiteKey[ch] - blackKey[ch]);
        model.overBlack[ch] = black[ch] - blackKey[ch] * model.transparency[ch];
    }
    return model;
}

PixelModel burntModel(const LogoPlacement& logo, int x, int y) {
    PixelModel model;
    const int column = x - logo.x, row = y - logo.y;
    if (column < 0 || row < 0 || column >= logo.logo.width || row >= logo.logo.height) return model;
    const size_t p = static_cast<size_t>(row) * logo.logo.width + column;
    for (int ch = 0; ch < 3; ++ch) {
        model.transparency[ch] = 1.0 - logo.logo.alpha[p];
        model.overBlack[ch] = logo.logo.alpha[p] * logo.logo.colour[p * 3 + ch];
    }
    return model;
}

struct CorrectionErrors {
    double set = 0;    // mean squared error of the set's correction, levels squared
    double burnt = 0;  // the same with the burnt-in opacity and colour
};

// The correction x = (c - a L) / (1 - a), cut to 0..255 as an output byte is,
// against the clean picture, over the set's masked pixels that both models
// leave at least a tenth transparent in every channel (an opaque pixel is
// rebuilt, not corrected).
CorrectionErrors correctionErrors(const ClipSpec& clip, bool through420, const LogoSet& set) {
    const LogoPlacement& logo = clip.logos.front();
    std::vector<PixelModel> setModels, burntModels;
    std::vector<size_t> places;
    for (int row = 0; row < set.rectangle.height; ++row)
        for (int column = 0; column < set.rectangle.width; ++column) {
            const uint8_t* mask = set.mask.pixel(column, row);
            if (mask[0] == 0 && mask[1] == 0 && mask[2] == 0) continue;
            const int x = set.rectangle.x + column, y = set.rectangle.y + row;
            const PixelModel fitted = setModel(set, column, row), burnt = burntModel(logo, x, y);
            bool corrected = true;
            for (int ch = 0; ch < 3; ++ch)
                corrected = corrected && fitted.transparency[ch] >= 0.1 && burnt.transparency[ch] >= 0.1;
            if (!corrected) continue;
            setModels.push_back(fitted);
            burntModels.push_back(burnt);
            places.push_back((static_cast<size_t>(y) * clip.width + x) * 4);
        }
    auto corrected = [](const PixelModel& model, const uint8_t* shown, int ch) {
        return std::clamp(std::round((shown[ch] - model.overBlack[ch]) / model.transparency[ch]), 0.0, 255.0);
    };
    CorrectionErrors errors;
    double samples = 0;
    std::vector<uint8_t> clean, shown;
    for (int index = 0; index < clip.frames; ++index) {
        renderSaturated(clip, index, through420, clean, shown);
        for (size_t i = 0; i < places.size(); ++i)
            for (int ch = 0; ch < 3; ++ch) {
                const double truth = clean[places[i] + ch];
                const double bySet = corrected(setModels[i], &shown[places[i]], ch) - truth;
                const double byBurnt = corrected(burntModels[i], &shown[places[i]], ch) - truth;
                errors.set += bySet * bySet;
                errors.burnt += byBurnt * byBurnt;
                samples += 1;
            }
    }
    EXPECT_GT(samples, 0);
    errors.set /= std::max(samples, 1.0);
    errors.burnt /= std::max(samples, 1.0);
    return errors;
}

struct Case {
    const char* name;
    bool through420;
};

class ChromaSubsampling : public ::testing::TestWithParam<Case> {};

TEST_P(ChromaSubsampling, TheSetCorrectsTheFramesAsDecoded) {
    const Case& c = GetParam();
    const ClipSpec clip = redBarsClip();
    const LogoPlacement& truth = clip.logos.front();
    ExtractionOptions options;
    options.rectangle = PixelRect{truth.x - 6, truth.y - 6, truth.logo.width + 12, truth.logo.height + 12};
    const ExtractionResult result = extractLogo(clip.width, clip.height, saturatedFrames(clip, c.through420), options);
    ASSERT_EQ(result.failure, ExtractionFailure::None) << result.reason;
    ASSERT_EQ(result.set.mode, SetMode::Full);
    const CorrectionErrors errors = correctionErrors(clip, c.through420, result.set);
    auto psnr = [](double squared) { return 10 * std::log10(255.0 * 255.0 / squared); };
    std::printf("    %s: corrected with the set %.2f dB, with the burnt-in opacity %.2f dB\n", c.name, psnr(errors.set),
                psnr(errors.burnt));
    if (c.through420) EXPECT_LT(errors.set, 0.8 * errors.burnt);
    else EXPECT_LE(errors.burnt, errors.set);
}

INSTANTIATE_TEST_SUITE_P(Frames, ChromaSubsampling,
                         ::testing::Values(Case{"through 4:2:0", true}, Case{"without subsampling", false}),
                         [](const ::testing::TestParamInfo<Case>& param) {
                             return param.param.through420 ? std::string("Through420") : std::string("Unsubsampled");
                         });

}  // namespace
}  // namespace vanisk::extract::test
