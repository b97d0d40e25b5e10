// A saturated logo through 4:2:0: its chroma reaches the pixels around it
// and the decoder cuts their values at 0 and 255, so that their luma is no
// longer the picture's (beside a pure red logo over a bright picture it
// drops by up to 8 levels). A cut sample is no measurement of the blend: the
// fit must read the logo's opacity, not the cuts, both beside the logo and
// on it. The set must still remove the logo far better than no correction.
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

// A pixel's opacity and its colour over black (alpha x L) per channel, B, G,
// R, as the set's bitmaps give them in the terms of their keys: b = kb +
// a (L - kb) and w = kw + a (L - kw), so 1 - a = (w - b) / (kw - kb) and
// a L = b - kb (1 - a). These are what the filter's correction works with.
struct PixelModel {
    double transparency[3] = {1, 1, 1};  // 1 - alpha
    double overBlack[3] = {0, 0, 0};
};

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

bool insideSet(const LogoSet& set, int x, int y) {
    return x >= 0 && y >= 0 && x < set.rectangle.width && y < set.rectangle.height;
}

// The bitmaps' opacity (the mean over the channels) against the burnt-in
// one over the box of the logo's visible pixels, split into the pixels that
// have none (beside the logo) and the logo's own; the two parts add up to
// the mean over the box.
struct OpacityErrors {
    double beside = 0;
    double onLogo = 0;
};

OpacityErrors opacityErrors(const LogoSet& set, const LogoPlacement& truth) {
    const LogoLayer& logo = truth.logo;
    const PixelRect visible = visibleBox(logo);
    const int left = visible.x, top = visible.y, right = visible.x + visible.width - 1,
              bottom = visible.y + visible.height - 1;
    OpacityErrors errors;
    for (int row = top; row <= bottom; ++row)
        for (int column = left; column <= right; ++column) {
            const int x = truth.x + column - set.rectangle.x, y = truth.y + row - set.rectangle.y;
            double estimate = 0;
            if (insideSet(set, x, y)) {
                const PixelModel model = setModel(set, x, y);
                for (int ch = 0; ch < 3; ++ch) estimate += (1.0 - model.transparency[ch]) / 3.0;
            }
            const double alpha = logo.alphaAt(column, row);
            (alpha > 0 ? errors.onLogo : errors.beside) += std::fabs(estimate - alpha);
        }
    const double box = static_cast<double>(right - left + 1) * (bottom - top + 1);
    errors.beside /= box;
    errors.onLogo /= box;
    return errors;
}

struct CorrectionErrors {
    double set = 0;   // mean squared error of the set's correction, levels squared
    double none = 0;  // the same of the frames as shown, uncorrected
};

// The correction x = (c - a L) / (1 - a), cut to 0..255 as an output byte is,
// against the clean picture, over the set's masked pixels that it leaves at
// least a tenth transparent in every channel (an opaque pixel is rebuilt,
// not corrected).
CorrectionErrors correctionErrors(const ClipSpec& clip, bool through420, const LogoSet& set) {
    std::vector<PixelModel> models;
    std::vector<size_t> places;
    for (int row = 0; row < set.rectangle.height; ++row)
        for (int column = 0; column < set.rectangle.width; ++column) {
            const uint8_t* mask = set.mask.pixel(column, row);
            if (mask[0] == 0 && mask[1] == 0 && mask[2] == 0) continue;
            const PixelModel model = setModel(set, column, row);
            bool corrected = true;
            for (int ch = 0; ch < 3; ++ch) corrected = corrected && model.transparency[ch] >= 0.1;
            if (!corrected) continue;
            models.push_back(model);
            places.push_back((static_cast<size_t>(set.rectangle.y + row) * clip.width + set.rectangle.x + column) * 4);
        }
    CorrectionErrors errors;
    double samples = 0;
    std::vector<uint8_t> clean, shown;
    for (int index = 0; index < clip.frames; ++index) {
        renderSaturated(clip, index, through420, clean, shown);
        for (size_t i = 0; i < places.size(); ++i)
            for (int ch = 0; ch < 3; ++ch) {
                const PixelModel& model = models[i];
                const double value = shown[places[i] + ch], truth = clean[places[i] + ch];
                const double corrected = std::clamp(
                    std::round((value - model.overBlack[ch]) / model.transparency[ch]), 0.0, 255.0);
                errors.set += (corrected - truth) * (corrected - truth);
                errors.none += (value - truth) * (value - truth);
                samples += 1;
            }
    }
    EXPECT_GT(samples, 0);
    errors.set /= std::max(samples, 1.0);
    errors.none /= std::max(samples, 1.0);
    return errors;
}

struct Case {
    const char* name;
    bool through420;
};

class ChromaSubsampling : public ::testing::TestWithParam<Case> {};

TEST_P(ChromaSubsampling, TheSetHoldsTheBurntInOpacityAndRemovesTheLogo) {
    const Case& c = GetParam();
    const ClipSpec clip = redBarsClip();
    const LogoPlacement& truth = clip.logos.front();
    ExtractionOptions options;
    options.rectangle = PixelRect{truth.x - 6, truth.y - 6, truth.logo.width + 12, truth.logo.height + 12};
    const ExtractionResult result = extractLogo(clip.width, clip.height, saturatedFrames(clip, c.through420), options);
    ASSERT_EQ(result.failure, ExtractionFailure::None) << result.reason;
    ASSERT_EQ(result.set.mode, SetMode::Full);
    const OpacityErrors opacity = opacityErrors(result.set, truth);
    const CorrectionErrors errors = correctionErrors(clip, c.through420, result.set);
    auto psnr = [](double squared) { return 10 * std::log10(255.0 * 255.0 / squared); };
    std::printf("    %s: opacity error %.4f beside the logo + %.4f on it; corrected %.2f dB, uncorrected %.2f dB\n",
                c.name, opacity.beside, opacity.onLogo, psnr(errors.set), psnr(errors.none));
    // Read from the cut samples, the pixels beside the bars took 0.044 of
    // opacity through 4:2:0; left out of the fit, 0.011.
    EXPECT_LE(opacity.beside, 0.02);
    EXPECT_LE(opacity.beside + opacity.onLogo, 0.03);
    EXPECT_GE(psnr(errors.set), psnr(errors.none) + 5.0);
}

INSTANTIATE_TEST_SUITE_P(Frames, ChromaSubsampling,
                         ::testing::Values(Case{"through 4:2:0", true}, Case{"without subsampling", false}),
                         [](const ::testing::TestParamInfo<Case>& param) {
                             return param.param.through420 ? std::string("Through420") : std::string("Unsubsampled");
                         });

}  // namespace
}  // namespace vanisk::extract::test
