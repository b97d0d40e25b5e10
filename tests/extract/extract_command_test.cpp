// `vanisk extract` as the user runs it: raw frames, an image sequence and a
// video file in, the set and the field lines out; the set it writes, used by
// `vanisk run`, against a perfect capture of the same logo; the refusals.
#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>

#include "app/extract_output.h"
#include "bitmaps/bmp_writer.h"
#include "extract/logo_set.h"
#include "extract/support/clip_frames.h"
#include "support/test_support.h"
#include "tune/tune_settings.h"

namespace vanisk::extract::test {
namespace {

namespace fs = std::filesystem;
using vanisk::test::runVanisk;

class ExtractCommand : public testing::Test {
protected:
    // A folder of its own for every test, so that runs of the suite side by
    // side (other build trees, the sanitizer build) never share files.
    vanisk::test::TempFolder temp_;

    // Gives a name inside the test's folder without creating anything, so tests can also use it
    // for outputs that must not exist yet.
    std::string path(const std::string& name) const { return (folder_ / name).string(); }

    // Writes the frames one after another with no header, the layout that --raw reads. At 640x360
    // with 4 bytes a pixel a frame takes 921600 bytes, so frames are rendered and written singly
    // and one buffer is reused instead of holding the clip in memory.
    std::string writeRaw(const ClipSpec& clip, const std::string& name) const {
        FILE* out = std::fopen(path(name).c_str(), "wb");
        std::vector<uint8_t> frame;
        for (int i = 0; i < clip.frames; ++i) {
            renderFrame(clip, i, frame);
            std::fwrite(frame.data(), 1, frame.size(), out);
        }
        std::fclose(out);
        return path(name);
    }

    // Initialised from temp_, so it must stay declared after it.
    fs::path folder_ = temp_.path();
};

// A generated clip of 240 frames with one logo of this kind at (x, 300).
ClipSpec clipWithLogo(LogoKind kind, int x, uint32_t seed) {
    ClipSpec clip;
    clip.seed = seed;
    LogoPlacement placement;
    placement.logo = makeLogo(kind);
    placement.x = x;
    placement.y = 300;
    clip.logos.push_back(placement);
    return clip;
}

// The box's place at (520, 300) is relied on by the video test, which expects the found rectangle
// to cover it.
ClipSpec clipWithBox() { return clipWithLogo(LogoKind::BoxUnderText, 520, 41); }

// Translucent white text: its correction wins, so the tuning's search ends
// soon, well inside its time cap.
ClipSpec clipWithText() {
    ClipSpec clip = clipWithLogo(LogoKind::TranslucentWhiteText, 500, 44);
    clip.frames = 120;
    return clip;
}

// The "field: value" lines of the output.
std::map<std::string, std::string> fields(const std::string& out) {
    // Splits at the first colon followed by a space, so later ones stay in the value. Lines
    // without that pair are skipped, and the first line with a given name wins over later ones.
    std::map<std::string, std::string> lines;
    std::istringstream stream(out);
    std::string line;
    while (std::getline(stream, line)) {
        const size_t colon = line.find(": ");
        if (colon != std::string::npos && !lines.count(line.substr(0, colon)))
            lines[line.substr(0, colon)] = line.substr(colon + 2);
    }
    return lines;
}

// Splits at white space and knows no quoting, which suits the settings text of options and
// numbers.
std::vector<std::string> words(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream stream(text);
    std::string word;
    while (stream >> word) out.push_back(word);
    return out;
}

// TMPDIR for the commands run meanwhile, so that what they leave there shows.
class ScopedTemporaryFolder {
public:
    explicit ScopedTemporaryFolder(const std::string& folder) {
        // Copied into a string before setenv runs, because the pointer from getenv may no longer
        // be valid after the variable changes.
        if (const char* old = std::getenv("TMPDIR")) previous_ = old;
        setenv("TMPDIR", folder.c_str(), 1);
    }
    // A variable that was not set before is removed again, not left behind as an empty one, so
    // later commands see the environment as it was.
    ~ScopedTemporaryFolder() {
        if (previous_) {
            setenv("TMPDIR", previous_->c_str(), 1);
        } else {
            unsetenv("TMPDIR");
        }
    }

private:
    // Empty when TMPDIR was unset, which is a different state from being set to an empty text.
    std::optional<std::string> previous_;
};

// The figures of the `tuned:` line: the chosen settings' PSNR and the
// built-in defaults', on the pasted places.
bool tunedFigures(const std::string& line, double& chosen, double& defaults) {
    // The two flicker figures are read just to reach the numbers behind them. The result is true
    // when all four were found, and the outputs are meaningful only then.
    double chosenFlicker = 0, defaultsFlicker = 0;
    return std::sscanf(line.c_str(), "%lf dB, flicker %lf with these settings; %lf dB, flicker %lf with the built-in",
                       &chosen, &chosenFlicker, &defaults, &defaultsFlicker) == 4;
}

// The seconds the tuning took, from its line's "...; N settings in S s)";
// -1 when the line has none.
double tuningSeconds(const std::string& tuned) {
    // Searches from the end, since the words before the duration may contain the same " in ". A
    // line ending in "; 90 settings in 12.5 s)" gives 12.5, and an empty text, as from a missing
    // field, gives -1.
    const size_t in = tuned.rfind(" in ");
    double seconds = -1;
    if (in == std::string::npos || std::sscanf(tuned.c_str() + in, " in %lf s)", &seconds) != 1) return -1;
    return seconds;
}

// The output without the tuning's duration, the one figure that may differ
// from run to run.
std::string withoutDuration(std::string out) {
    // Cuts from the last " in " before the closing " s)" up to the bracket, so "90 settings in
    // 12.5 s)" becomes "90 settings)". The number of settings tried stays in the text and is
    // compared.
    const size_t line = out.find("tuned: ");
    const size_t end = out.find(" s)\n", line);
    const size_t in = line == std::string::npos || end == std::string::npos ? std::string::npos : out.rfind(" in ", end);
    // The match has to lie behind the start of the tuned: line, otherwise text from an earlier
    // line would be cut. Without such a line the output comes back unchanged.
    if (in != std::string::npos && in > line) out.erase(in, end + 2 - in);
    return out;
}

// The value that follows `option` in a settings text; -1 when it is missing.
int optionValue(const std::string& settings, const std::string& option) {
    // Matches whole words, so --b2 is not found inside another option. The i + 1 bound keeps an
    // option without a value from reading past the end, and it also holds for an empty list.
    const std::vector<std::string> list = words(settings);
    for (size_t i = 0; i + 1 < list.size(); ++i)
        if (list[i] == option) return std::stoi(list[i + 1]);
    return -1;
}

// PSNR over a logo's box of a raw output of the clip, against the clip
// without any logo.
double boxPsnr(const ClipSpec& clip, const std::string& output, const LogoPlacement& placement) {
    FILE* in = std::fopen(output.c_str(), "rb");
    std::vector<uint8_t> frame(static_cast<size_t>(clip.width) * clip.height * 4), clean;
    double squares = 0;
    double count = 0;
    for (int i = 0; in && i < clip.frames; ++i) {
        if (std::fread(frame.data(), 1, frame.size(), in) != frame.size()) break;
        renderBackground(clip, i, clean);
        for (int row = placement.y; row < placement.y + placement.logo.height; ++row)
            for (int column = placement.x; column < placement.x + placement.logo.width; ++column)
                for (int ch = 0; ch < 3; ++ch) {
                    const size_t at = (static_cast<size_t>(row) * clip.width + column) * 4 + ch;
                    const double d = static_cast<double>(frame[at]) - clean[at];
                    squares += d * d;
                    count += 1;
                }
    }
    if (in) std::fclose(in);
    return 10 * std::log10(255.0 * 255.0 / (squares / std::max(1.0, count)));
}

// PSNR over the logo's box of `vanisk run` with a set, against the clip without logo.
double psnrAfterRun(const ClipSpec& clip, const std::string& raw, const std::string& logo,
                    const std::string& settings, const std::string& output) {
    std::vector<std::string> arguments = {"run", "--logo", logo};
    for (const std::string& word : words(settings)) arguments.push_back(word);
    for (const std::string& word : {std::string("--seed"), std::string("1"), std::string("--raw"),
                                    std::to_string(clip.width) + "x" + std::to_string(clip.height), raw, output})
        arguments.push_back(word);
    const auto result = runVanisk(arguments);
    EXPECT_EQ(result.status, 0) << result.err;
    return boxPsnr(clip, output, clip.logos.front());
}

// Runs the run: line extract printed, writing `output`.
void runTheRunLine(const std::string& line, const std::string& output) {
    std::vector<std::string> run = words(line);
    ASSERT_GE(run.size(), 2u);
    run.erase(run.begin());
    run.back() = output;
    run.insert(run.begin() + 1, {"--seed", "1"});
    const auto removed = runVanisk(run);
    ASSERT_EQ(removed.status, 0) << removed.err;
}

// The set a perfect capture gives: the burnt-in opacity and colour themselves.
std::string writePerfectSet(const LogoPlacement& placement, const std::string& folder) {
    LogoEstimate truth;
    // Six pixels of margin on every side: a logo at (520, 300) gets an area starting at (514,
    // 294), wider and higher than the logo by 12.
    truth.area = PixelRect{placement.x - 6, placement.y - 6, placement.logo.width + 12, placement.logo.height + 12};
    const size_t pixels = static_cast<size_t>(truth.area.width) * truth.area.height;
    // Slope 1 and offset 0 mean that the background shows unchanged. The margin keeps these
    // values, and the loop below overwrites the logo's own pixels.
    truth.slope.assign(pixels * 3, 1.0f);
    truth.offset.assign(pixels * 3, 0.0f);
    truth.unexplained.assign(pixels, 0);
    for (int row = 0; row < placement.logo.height; ++row)
        for (int column = 0; column < placement.logo.width; ++column) {
            // p counts in the area with its margin and q in the logo without it, so row and column
            // move by 6 for p alone.
            const size_t p = static_cast<size_t>(row + 6) * truth.area.width + column + 6;
            const size_t q = static_cast<size_t>(row) * placement.logo.width + column;
            const float alpha = placement.logo.alpha[q];
            for (int ch = 0; ch < 3; ++ch) {
                // Blending as a straight line: shown = slope * background + offset. With opacity
                // 0.5 and colour 200 the slope is 0.5 and the offset 100, so a background of 60
                // shows as 130.
                truth.slope[p * 3 + ch] = 1 - alpha;
                truth.offset[p * 3 + ch] = alpha * placement.logo.colour[q * 3 + ch];
            }
        }
    fs::create_directories(folder);
    // The truth goes through the same set builder and writer as an extracted logo, so rounding to
    // bitmaps affects both alike and a comparison shows the estimate's error alone.
    return cli::writeExtractedSet(buildLogoSet(truth), folder, "perfect", cli::ExistingOutput::Replace).logoPath;
}

TEST_F(ExtractCommand, AnExistingSetIsReplacedOnlyWithDashY) {
    const std::string raw = writeRaw(clipWithBox(), "clip.raw");
    ASSERT_EQ(runVanisk({"extract", "--quiet", "--no-tune", "--raw", "640x360", raw, path("logos")}).status, 0);
    // Sorted, because a directory is listed in no particular order and the lists are compared as
    // they stand.
    const auto names = [&] {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(path("logos"))) found.push_back(entry.path().filename().string());
        std::sort(found.begin(), found.end());
        return found;
    };
    const std::vector<std::string> written = names();
    // Refused as soon as the set is known, before the tuning would start.
    const auto refused = runVanisk({"extract", "--quiet", "-n", "--raw", "640x360", raw, path("logos")});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find(" exists; -y replaces it"), std::string::npos) << refused.err;
    // The refusal must neither remove files nor add any beside them.
    EXPECT_EQ(names(), written);
    const auto replaced = runVanisk({"extract", "--quiet", "--no-tune", "-y", "--raw", "640x360", raw, path("logos")});
    EXPECT_EQ(replaced.status, 0) << replaced.err;
    // Replacing gives the same file names again, so no second set piles up next to the first.
    EXPECT_EQ(names(), written);
}

TEST_F(ExtractCommand, RawFramesGiveALoadableSetCloseToAPerfectCapture) {
    const ClipSpec clip = clipWithBox();
    const std::string raw = writeRaw(clip, "clip.raw");
    fs::create_directories(path("scratch"));
    const auto result = [&] {
        ScopedTemporaryFolder scratch(path("scratch"));
        return runVanisk({"extract", "--raw", "640x360", raw, path("logos")});
    }();
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    auto lines = fields(result.out);
    for (const char* field : {"logo", "rectangle", "opacity", "frames", "segments", "uncorrected", "settings", "config",
                              "script", "run", "tuned"})
        EXPECT_TRUE(lines.count(field)) << field << " missing in\n" << result.out;
    // Tuned by default: every searched setting chosen, at least as good as
    // the built-in defaults where it was measured.
    double chosen = 0, defaults = 0;
    ASSERT_TRUE(tunedFigures(lines["tuned"], chosen, defaults)) << lines["tuned"];
    EXPECT_GE(chosen, defaults);
    for (const char* option : {"--alpha ", "--bb ", "--b2 ", "--b3 ", "--scene ", "--t1 ", "--t2 ", "--t3 "})
        EXPECT_NE(lines["settings"].find(option), std::string::npos) << option << " in " << lines["settings"];
    // The scratch copy of the set the tuning measured is gone.
    EXPECT_EQ(std::distance(fs::directory_iterator(path("scratch")), fs::directory_iterator()), 0);
    const std::string logo = lines["logo"];
    EXPECT_EQ(logo.rfind(path("logos") + "/clip_x_", 0), 0u) << logo;
    for (const char selector : {'0', '1', '2'}) {
        std::string sibling = logo;
        sibling[sibling.size() - 5] = selector;
        EXPECT_TRUE(fs::exists(sibling)) << sibling;
    }
    EXPECT_TRUE(fs::exists(path("logos/clip-logo.png")));
    EXPECT_EQ(lines["uncorrected"], "0 pixels");
    EXPECT_EQ(lines["frames"].find(" of 240"), lines["frames"].size() - 7) << lines["frames"];
    EXPECT_EQ(lines["config"].rfind("Config(\"" + logo + "\"", 0), 0u) << lines["config"];
    EXPECT_EQ(lines["segments"], "0..end");
    // The job script holds the one instance, as the config: line says it.
    EXPECT_EQ(lines["script"], path("logos") + "/clip.vcf");
    EXPECT_EQ(vanisk::test::readFile(lines["script"]),
              "VirtualDub.video.filters.Clear();\r\nVirtualDub.video.filters.Add(\"Vanisk (0.5)\");\r\n"
              "VirtualDub.video.filters.instance[0]." +
                  lines["config"] + ";\r\n");
    EXPECT_EQ(lines["run"], "vanisk run --script " + lines["script"] + " --raw 640x360 " + raw + " OUTPUT.bgra");

    const auto info = runVanisk({"info", "--logo", logo, "--size", "640x360"});
    EXPECT_NE(info.out.find("correctionMode: 2"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("interpMaskKind: 1"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("start: ok"), std::string::npos) << info.out << info.err;

    const std::string perfect = writePerfectSet(clip.logos.front(), path("perfect"));
    const double extracted = psnrAfterRun(clip, raw, logo, lines["settings"], path("extracted.raw"));
    const double ideal = psnrAfterRun(clip, raw, perfect, lines["settings"], path("ideal.raw"));
    std::printf("    logo area PSNR: extracted set %.2f dB, perfect set %.2f dB\n", extracted, ideal);
    EXPECT_GE(extracted, ideal - 1.0);
}

// The same frames arrive once as raw data and once as pictures. Only the picture run is tuned, so
// equal files also show that tuning changes the settings and not the bitmaps.
TEST_F(ExtractCommand, ImageSequenceGivesTheSameSetAsTheRawFrames) {
    ClipSpec clip = clipWithBox();
    clip.frames = 120;
    const std::string raw = writeRaw(clip, "clip.raw");
    fs::create_directories(path("frames"));
    std::vector<uint8_t> frame;
    for (int i = 0; i < clip.frames; ++i) {
        renderFrame(clip, i, frame);
        const auto bmp = encodeBmp(clip.width, clip.height, [&](int column, int row) {
            const uint8_t* pixel = frame.data() + (static_cast<size_t>(clip.height - 1 - row) * clip.width + column) * 4;
            // Raw bytes come as blue, green, red and are packed with red highest, the order the
            // encoder takes.
            return (static_cast<uint32_t>(pixel[2]) << 16) | (static_cast<uint32_t>(pixel[1]) << 8) | pixel[0];
        });
        char name[32];
        std::snprintf(name, sizeof name, "frames/shot%d.bmp", i);  // unpadded: shot9 before shot10
        vanisk::test::writeFile(path(name), bmp);
    }
    const auto fromRaw = runVanisk({"extract", "--no-tune", "--raw", "640x360", "--name", "news", raw, path("a")});
    // The sequence is tuned too, from its pictures.
    const auto fromImages = runVanisk({"extract", "--images", path("frames/shot*.bmp"), "--name", "news", path("b")});
    ASSERT_EQ(fromRaw.status, 0) << fromRaw.err;
    ASSERT_EQ(fromImages.status, 0) << fromImages.err;
    const std::string logoA = fields(fromRaw.out)["logo"];
    const std::string logoB = fields(fromImages.out)["logo"];
    // The name carries the logo's position, so equal names mean that both runs found the same
    // place.
    ASSERT_EQ(fs::path(logoA).filename(), fs::path(logoB).filename());
    for (const char selector : {'0', '1', '2'}) {
        // The selector digit is changed in both paths at once, and the files are then compared
        // byte for byte.
        std::string a = logoA, b = logoB;
        a[a.size() - 5] = b[b.size() - 5] = selector;
        EXPECT_EQ(vanisk::test::readFile(a), vanisk::test::readFile(b)) << a;
    }
    EXPECT_EQ(fields(fromImages.out)["run"].find("VIDEO OUTPUT.mp4") != std::string::npos, true);
    EXPECT_TRUE(fields(fromImages.out).count("tuned")) << fromImages.out;
}

TEST_F(ExtractCommand, VideoFileThroughFfmpeg) {
    if (!x264Available()) GTEST_SKIP() << "ffmpeg with libx264 is not installed";
    const ClipSpec clip = clipWithBox();
    const std::string raw = writeRaw(clip, "clip.raw");
    const std::string video = path("news.mp4");
    const std::string encode = "ffmpeg -hide_banner -loglevel error -y -f rawvideo -pix_fmt bgra -s 640x360 -r 25 -i '" +
                               raw + "' -c:v libx264 -crf 23 -pix_fmt yuv420p '" + video + "'";
    ASSERT_EQ(std::system(encode.c_str()), 0);
    const auto result = runVanisk({"extract", "--frames", "100", "--tune-seconds", "2", "--quiet", video, path("logos")});
    ASSERT_EQ(result.status, 0) << result.err;
    auto lines = fields(result.out);
    EXPECT_EQ(lines["logo"].rfind(path("logos") + "/news_x_", 0), 0u) << lines["logo"];
    // 240 frames, at most 100 samples spread over all of them: every third frame.
    EXPECT_NE(lines["frames"].find(" of 80"), std::string::npos) << lines["frames"];
    int x = 0, y = 0, w = 0, h = 0;
    ASSERT_EQ(std::sscanf(lines["rectangle"].c_str(), "%d,%d,%d,%d", &x, &y, &w, &h), 4);
    EXPECT_TRUE(rectContains(PixelRect{x, y, w, h}, PixelRect{521, 301, 82, 30})) << lines["rectangle"];
    // The motion fill where the `motion:` line says the pastes gained by it.
    ASSERT_TRUE(lines.count("motion")) << result.out;
    const std::string& motion = lines["motion"];
    std::string motionOptions;
    if (motion.size() > 4 && motion.compare(motion.size() - 4, 4, ": on") == 0) {
        const std::size_t reach = motion.find("(reach ");
        ASSERT_NE(reach, std::string::npos) << motion;
        const int frames = std::atoi(motion.c_str() + reach + 7);
        motionOptions = frames == 24 ? "--motion-fill " : "--motion-fill --motion-reach " + std::to_string(frames) + " ";
    }
    EXPECT_EQ(lines["run"], "vanisk run --script " + path("logos") + "/news.vcf " + motionOptions + video + " OUTPUT.mp4");
    // Tuned on runs of frames read from seeks into the video.
    EXPECT_TRUE(lines.count("tuned")) << result.out;
}

TEST_F(ExtractCommand, TuningGivesTheSameLinesEveryTimeAndNoTuneSkipsIt) {
    const ClipSpec clip = clipWithText();
    const std::string raw = writeRaw(clip, "clip.raw");
    // A cap no slow build reaches: a search cut by time may end elsewhere.
    const std::vector<std::string> command = {"extract", "-y",      "--tune-seconds", "600",
                                              "--raw",   "640x360", raw,              path("logos")};
    const auto first = runVanisk(command);
    const auto second = runVanisk(command);
    ASSERT_EQ(first.status, 0) << first.err;
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_TRUE(fields(first.out).count("tuned")) << first.out;
    EXPECT_EQ(withoutDuration(first.out), withoutDuration(second.out));

    // Without the cap, which --no-tune refuses beside it.
    const std::vector<std::string> untuned = {"extract", "-y", "--no-tune", "--raw", "640x360", raw, path("logos")};
    const auto rules = runVanisk(untuned);
    ASSERT_EQ(rules.status, 0) << rules.err;
    auto lines = fields(rules.out);
    EXPECT_FALSE(lines.count("tuned")) << rules.out;
    // Every setting searched, chosen by rule.
    const std::vector<std::string> chosen = words(lines["settings"]);
    ASSERT_EQ(chosen.size(), 2 * tune::kSearchedCount) << lines["settings"];
    for (const SettingRow* row : tune::kSearchedRows)
        EXPECT_GE(optionValue(lines["settings"], row->flag), 0) << row->flag << " in " << lines["settings"];
}

TEST_F(ExtractCommand, TuneSecondsCapsTheSearch) {
    ClipSpec clip = clipWithBox();
    clip.frames = 80;
    const std::string raw = writeRaw(clip, "clip.raw");
    const auto result = runVanisk({"extract", "--tune-seconds", "1", "--raw", "640x360", raw, path("logos")});
    ASSERT_EQ(result.status, 0) << result.err;
    // Either the search ended within the cap, or a note says where it stopped.
    const double seconds = tuningSeconds(fields(result.out)["tuned"]);
    // -1 means that the line or its duration is missing, which would otherwise pass the upper
    // limit below.
    ASSERT_GE(seconds, 0) << result.out;
    // Without the note the search claims to have ended by itself, so its time has to be near the
    // cap. One second of leeway covers the step under way when the cap is reached.
    if (result.out.find("note: the search stopped at the time cap of 1 s") == std::string::npos) {
        EXPECT_LT(seconds, 2.0) << result.out;
    }
}

// A logo that comes in after a third of the clip: the settings carry the
// frame window, and `vanisk run` with them leaves the frames before it alone.
TEST_F(ExtractCommand, LogoInPartOfTheClipGetsAFrameWindow) {
    ClipSpec clip = clipWithText();
    clip.frames = 180;
    // With the logo starting at frame 60 of 180, a third of the clip shows the plain background.
    clip.logos.front().fromFrame = 60;
    const std::string raw = writeRaw(clip, "clip.raw");
    const auto result = runVanisk({"extract", "--raw", "640x360", raw, path("logos")});
    ASSERT_EQ(result.status, 0) << result.err;
    auto lines = fields(result.out);
    const int start = optionValue(lines["settings"], "--start");
    // The start is estimated from the pictures, so three frames either way are accepted. A missing
    // option gives -1 and fails.
    EXPECT_NEAR(start, 60, 3) << result.out;
    EXPECT_TRUE(lines.count("tuned")) << result.out;
    EXPECT_NE(lines["frames"].find("the logo shows from frame"), std::string::npos) << lines["frames"];
    std::vector<std::string> run = {"run", "--logo", lines["logo"]};
    for (const std::string& word : words(lines["settings"])) run.push_back(word);
    for (const std::string& word : {std::string("--raw"), std::string("640x360"), raw, path("clean.raw")})
        run.push_back(word);
    ASSERT_EQ(runVanisk(run).status, 0);
    const std::string before = vanisk::test::readFile(raw);
    const std::string after = vanisk::test::readFile(path("clean.raw"));
    // With a start of 0 the range compared below would be empty and would match whatever the run
    // did.
    ASSERT_GT(start, 0);
    // Bytes before the window: for a start of 60 that is 60 * 640 * 360 * 4 = 55296000. They must
    // come out bit for bit as they went in.
    const size_t untouched = static_cast<size_t>(start) * 640 * 360 * 4;
    ASSERT_EQ(before.size(), after.size());
    EXPECT_EQ(before.compare(0, untouched, after, 0, untouched), 0);
    // The files must still differ somewhere, otherwise a run that corrected nothing would pass as
    // well.
    EXPECT_NE(before, after);
}

void writeText(const std::string& file, const std::string& text) {
    vanisk::test::writeFile(file, std::vector<uint8_t>(text.begin(), text.end()));
}

// The instances' Config lines of a job script, in order.
std::vector<std::string> scriptInstances(const std::string& script) {
    std::vector<std::string> lines;
    std::istringstream stream(vanisk::test::readFile(script));
    std::string line;
    const std::string prefix = "VirtualDub.video.filters.instance[";
    while (std::getline(stream, line))
        if (line.rfind(prefix, 0) == 0) lines.push_back(line.substr(line.find("].") + 2));
    return lines;
}

// Frames [from, to) of two raw clips of 640x360 compare equal.
bool sameFrames(const std::string& a, const std::string& b, int64_t from, int64_t to) {
    const size_t frame = size_t{640} * 360 * 4;
    const size_t at = static_cast<size_t>(from) * frame;
    const size_t length = static_cast<size_t>(to - from) * frame;
    return a.size() >= at + length && b.size() >= at + length && a.compare(at, length, b, at, length) == 0;
}

// An ad break: the logo in frames 0 .. 329 and from 470 on, every fifth
// frame sampled. The segments: line gives two windows, the job script an
// instance for each, and `vanisk run --script` leaves the frames of the break
// as they were while it removes the logo on both sides.
TEST_F(ExtractCommand, AnAdBreakGivesTwoSegmentsAndTheRunLeavesTheBreakAlone) {
    ClipSpec clip = clipWithLogo(LogoKind::OpaqueEmblem, 540, 37);
    clip.frames = 800;
    clip.logos.front().y = 24;
    clip.logos.front().toFrame = 330;
    clip.logos.push_back(clip.logos.front());
    clip.logos.back().fromFrame = 470;
    clip.logos.back().toFrame = INT64_MAX;
    const std::string raw = writeRaw(clip, "clip.raw");
    const auto result =
        runVanisk({"extract", "--no-tune", "--frames", "160", "--raw", "640x360", raw, path("logos")});
    ASSERT_EQ(result.status, 0) << result.err;
    auto lines = fields(result.out);
    int64_t firstEnd = 0, secondStart = 0, fadeOut = 0, fadeIn = 0;
    ASSERT_EQ(std::sscanf(lines["segments"].c_str(), "0..%ld (fade-out %ld), %ld..end (fade-in %ld)", &firstEnd,
                          &fadeOut, &secondStart, &fadeIn),
              4)
        << lines["segments"];
    // The first and last frames showing it are not one span across the break.
    EXPECT_NE(lines["frames"].find("; the logo shows in 2 segments between frame "), std::string::npos)
        << lines["frames"];
    // Each window holds its logo's frames; the fade covers what is left
    // open around the true edge, and no more than a few frames of the break.
    EXPECT_GE(firstEnd, 329);
    EXPECT_LE(firstEnd - 329, fadeOut);
    EXPECT_LE(firstEnd, 329 + 4);
    EXPECT_LE(secondStart, 470);
    EXPECT_LE(470 - secondStart, fadeIn);
    EXPECT_GE(secondStart, 470 - 4);
    const std::vector<std::string> instances = scriptInstances(lines["script"]);
    ASSERT_EQ(instances.size(), 2u) << vanisk::test::readFile(lines["script"]);
    EXPECT_EQ(optionValue(lines["settings"], "--start"), -1) << lines["settings"];

    runTheRunLine(lines["run"], path("clean.raw"));
    const std::string before = vanisk::test::readFile(raw);
    const std::string after = vanisk::test::readFile(path("clean.raw"));
    ASSERT_EQ(before.size(), after.size());
    EXPECT_TRUE(sameFrames(before, after, firstEnd + 1, secondStart));
    EXPECT_FALSE(sameFrames(before, after, 0, 10));
    EXPECT_FALSE(sameFrames(before, after, 790, 800));
}

// Two logos: an opaque emblem top left and translucent text bottom right.
// Each gets a set of its own, both are instances of the job script, and the
// run removes each as well as an extraction of that logo alone does.
TEST_F(ExtractCommand, TwoLogosGiveTwoSetsAndOneScriptThatRemovesBoth) {
    ClipSpec both = clipWithLogo(LogoKind::OpaqueEmblem, 24, 45);
    both.logos.front().y = 20;
    both.logos.push_back(clipWithLogo(LogoKind::TranslucentWhiteText, 500, 45).logos.front());
    const std::string raw = writeRaw(both, "both.raw");
    const auto result = runVanisk({"extract", "--no-tune", "--raw", "640x360", raw, path("logos")});
    ASSERT_EQ(result.status, 0) << result.err;
    std::vector<std::string> sets;
    std::istringstream stream(result.out);
    for (std::string line; std::getline(stream, line);)
        if (line.rfind("logo: ", 0) == 0) sets.push_back(line.substr(6));
    ASSERT_EQ(sets.size(), 2u) << result.out;
    EXPECT_EQ(sets[0].rfind(path("logos") + "/both-1_x_", 0), 0u) << sets[0];
    EXPECT_EQ(sets[1].rfind(path("logos") + "/both-2_x_", 0), 0u) << sets[1];
    for (const char* picture : {"logos/both-1-logo.png", "logos/both-2-logo.png"})
        EXPECT_TRUE(fs::exists(path(picture))) << picture;
    const std::vector<std::string> instances = scriptInstances(path("logos/both.vcf"));
    ASSERT_EQ(instances.size(), 2u);
    for (size_t i = 0; i < 2; ++i) EXPECT_EQ(instances[i].rfind("Config(\"" + sets[i] + "\"", 0), 0u) << instances[i];
    runTheRunLine(fields(result.out)["run"], path("both-out.raw"));

    for (const LogoPlacement& logo : both.logos) {
        ClipSpec alone = both;
        alone.logos = {logo};
        const std::string name = logo.x < 320 ? "emblem" : "text";
        const std::string aloneRaw = writeRaw(alone, name + ".raw");
        const auto single =
            runVanisk({"extract", "--no-tune", "--raw", "640x360", aloneRaw, path("alone-" + name)});
        ASSERT_EQ(single.status, 0) << single.err;
        runTheRunLine(fields(single.out)["run"], path(name + "-out.raw"));
        const double together = boxPsnr(both, path("both-out.raw"), logo);
        const double byItself = boxPsnr(alone, path(name + "-out.raw"), logo);
        std::printf("    %s: logo area PSNR %.2f dB with both logos, %.2f dB alone\n", name.c_str(), together, byItself);
        EXPECT_GE(together, byItself - 0.5) << name;
    }
}

struct OutputRefusal {
    const char* name;
    std::vector<std::string> existing;  // files made in {OUT} first; a name ending in / is a folder
    std::string outdir;                 // relative to the test's folder
    std::string message;                // {OUT} stands for the folder
};

void PrintTo(const OutputRefusal& refusal, std::ostream* out) { *out << refusal.name; }

class ExtractOutputRefusal : public ExtractCommand, public testing::WithParamInterface<OutputRefusal> {};

// What would stop the writing is found before a frame is read: the input
// here is a sequence of pictures that cannot be read at all, so reading
// would have failed first.
TEST_P(ExtractOutputRefusal, BeforeAnyFrameIsRead) {
    fs::create_directories(path("frames"));
    for (int i = 0; i < 40; ++i) writeText(path("frames/shot" + std::to_string(i) + ".bmp"), "not a picture");
    fs::create_directories(path("out"));
    for (const std::string& name : GetParam().existing) {
        if (name.back() == '/') {
            fs::create_directories(path("out/" + name));
        } else {
            writeText(path("out/" + name), "kept");
        }
    }
    const auto result = runVanisk({"extract", "--images", path("frames/shot*.bmp"), "--name", "clip",
                                   path(GetParam().outdir)});
    std::string message = GetParam().message;
    for (size_t at = message.find("{OUT}"); at != std::string::npos; at = message.find("{OUT}"))
        message.replace(at, 5, path("out"));
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "vanisk: " + message + "\n");
    EXPECT_EQ(result.out, "");
    for (const std::string& name : GetParam().existing) {
        if (name.back() == '/') continue;
        EXPECT_EQ(vanisk::test::readFile(path("out/" + name)), "kept") << name;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Folders, ExtractOutputRefusal,
    testing::Values(
        OutputRefusal{"script_exists", {"clip.vcf"}, "out", "{OUT}/clip.vcf exists; -y replaces it"},
        OutputRefusal{"picture_exists", {"clip-logo.png"}, "out", "{OUT}/clip-logo.png exists; -y replaces it"},
        // Another logo's set of an earlier run: its names depend on the
        // rectangle found, so every set of the stem is in the way.
        OutputRefusal{"set_of_a_second_logo", {"clip-2_x_500_y_300_1.bmp"}, "out",
                      "{OUT}/clip-2_x_500_y_300_1.bmp exists; -y replaces it"},
        OutputRefusal{"folder_in_the_way", {"clip.vcf/"}, "out", "{OUT}/clip.vcf: is a folder, not a file"},
        OutputRefusal{"outdir_is_a_file", {"file"}, "out/file", "{OUT}/file: exists and is not a folder"},
        OutputRefusal{"no_parent", {}, "out/missing/logos",
                      "{OUT}/missing/logos: cannot create the folder: No such file or directory"},
        OutputRefusal{"parent_is_a_file", {"file"}, "out/file/logos",
                      "{OUT}/file/logos: cannot create the folder: {OUT}/file is not a folder"}),
    [](const testing::TestParamInfo<OutputRefusal>& refusal) { return std::string(refusal.param.name); });

// Other names of the stem, and other stems, are no obstacle; -y replaces
// what is in the way.
TEST_F(ExtractCommand, DashYReplacesTheFilesInTheWay) {
    const std::string raw = writeRaw(clipWithBox(), "clip.raw");
    fs::create_directories(path("logos"));
    for (const char* name : {"clip.vcf", "clip-logo.png", "clips.vcf", "clip-a-logo.png", "other.vcf"})
        writeText(path(std::string("logos/") + name), "kept");
    const auto result = runVanisk({"extract", "--quiet", "--no-tune", "-y", "--raw", "640x360", raw, path("logos")});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(scriptInstances(path("logos/clip.vcf")).size(), 1u);
    EXPECT_NE(vanisk::test::readFile(path("logos/clip-logo.png")), "kept");
    for (const char* name : {"clips.vcf", "clip-a-logo.png", "other.vcf"})
        EXPECT_EQ(vanisk::test::readFile(path(std::string("logos/") + name)), "kept") << name;
}

// A rerun with -y that finds fewer logos: what the earlier run wrote for
// the stem and this one does not write goes, after the new job is whole, so
// no one picks up a stale second set beside the new one; another input's
// files (clip-3, whose own job clip-3.vcf is there; other stems) stay. The
// job names its set by an absolute path, even from a relative OUTDIR, so
// the editor finds it from any folder.
TEST_F(ExtractCommand, ARerunWithDashYRemovesTheSetsItNoLongerWrites) {
    const std::string raw = writeRaw(clipWithBox(), "clip.raw");
    fs::create_directories(path("logos"));
    const std::vector<std::string> stale = {"clip-1_x_520_y_300_0.bmp", "clip-1_x_520_y_300_1.bmp",
                                            "clip-1_x_520_y_300_2.bmp", "clip-1-logo.png",
                                            "clip-2_x_8_y_8_2.bmp",     "clip-2-logo.png",
                                            "clip_x_1_y_2_0.bmp"};
    const std::vector<std::string> others = {"clip-3.vcf", "clip-3_x_4_y_4_2.bmp", "clip-3-logo.png", "clips_x_1_y_1_0.bmp",
                                             "clip-a_x_1_y_1_0.bmp", "other.vcf", "clip.txt"};
    for (const std::vector<std::string>* names : {&stale, &others})
        for (const std::string& name : *names) writeText(path("logos/" + name), "earlier");
    const std::string relative = fs::relative(path("logos"), fs::current_path()).string();
    ASSERT_NE(relative.front(), '/');

    const auto refused = runVanisk({"extract", "--quiet", "--no-tune", "--raw", "640x360", raw, relative});
    EXPECT_EQ(refused.status, 1);
    for (const std::string& name : stale) EXPECT_TRUE(fs::exists(path("logos/" + name))) << name;

    const auto result = runVanisk({"extract", "--quiet", "--no-tune", "-y", "--raw", "640x360", raw, relative});
    ASSERT_EQ(result.status, 0) << result.err;
    for (const std::string& name : stale) EXPECT_FALSE(fs::exists(path("logos/" + name))) << name;
    for (const std::string& name : others) EXPECT_EQ(vanisk::test::readFile(path("logos/" + name)), "earlier") << name;
    EXPECT_NE(result.out.find("note: removed what an earlier run wrote and this one did not: "), std::string::npos);

    const std::map<std::string, std::string> lines = fields(result.out);
    const std::string set = lines.at("logo");
    EXPECT_EQ(set.rfind(relative + "/clip_x_", 0), 0u) << set;
    EXPECT_TRUE(fs::exists(set));
    const std::vector<std::string> instances = scriptInstances(path("logos/clip.vcf"));
    ASSERT_EQ(instances.size(), 1u);
    const std::string absolute = fs::absolute(set).lexically_normal().string();
    EXPECT_EQ(instances[0].rfind("Config(\"" + absolute + "\",", 0), 0u) << instances[0];
    EXPECT_EQ(lines.at("config") + ";\r", instances[0]);
}

// A video longer than the stretch a decoder reads straight through: the
// samples come from seeks, as many as asked for. (Two sources cut together:
// a clip of one shot tells no logo from its still picture.)
TEST_F(ExtractCommand, LongVideoIsSampledFromSeeks) {
    if (!x264Available()) GTEST_SKIP() << "ffmpeg with libx264 is not installed";
    const std::string video = path("long.mp4");
    const std::string encode =
        "ffmpeg -hide_banner -loglevel error -y -f lavfi -i testsrc2=size=320x180:rate=25:duration=55 -f lavfi -i "
        "testsrc=size=320x180:rate=25 -filter_complex "
        "'[1]trim=duration=55[m];[0][m]concat,drawbox=x=250:y=10:w=56:h=24:color=white@0.6:t=fill' -c:v libx264 "
        "-preset ultrafast -pix_fmt yuv420p '" +
        video + "'";
    ASSERT_EQ(std::system(encode.c_str()), 0);
    const auto result = runVanisk({"extract", "--frames", "64", "--no-tune", "--quiet", video, path("logos")});
    ASSERT_EQ(result.status, 0) << result.err;
    const std::string frames = fields(result.out)["frames"];
    EXPECT_EQ(frames.substr(frames.find(" of ")), " of 64") << result.out;
}

struct RemovalCase {
    LogoKind kind;
    bool throughX264;
};

// GoogleTest finds this by its argument type and prints a readable case in failure messages
// instead of the raw bytes of the struct.
void PrintTo(const RemovalCase& removal, std::ostream* out) {
    *out << logoKindName(removal.kind) << (removal.throughX264 ? " through x264" : "");
}

// Takes the folder and helpers from ExtractCommand and adds the parameter, so each case runs in a
// folder of its own.
class ExtractedSetRemoval : public ExtractCommand, public testing::WithParamInterface<RemovalCase> {};

// The logo area after `vanisk run` with the extracted set and its proposed
// settings, against a perfect capture of the same logo with the same settings.
TEST_P(ExtractedSetRemoval, ComesWithinOneDecibelOfAPerfectCapture) {
    if (GetParam().throughX264 && !x264Available()) GTEST_SKIP() << "ffmpeg with libx264 is not installed";
    ClipSpec clip;
    clip.seed = 43;
    LogoPlacement placement;
    placement.logo = makeLogo(GetParam().kind);
    placement.x = 530;
    placement.y = 290;
    clip.logos.push_back(placement);
    // Not const, because an x264 case puts the decoded file in its place.
    std::string raw = writeRaw(clip, "clip.raw");
    // Encoding and decoding first means that extraction and removal both work on compressed
    // frames. The figures are still taken against the clean background, so the coding loss weighs
    // on the extracted and the perfect set alike.
    if (GetParam().throughX264) {
        const std::string decoded = path("decoded.raw");
        ASSERT_TRUE(roundTripThroughX264(clip, decoded));
        raw = decoded;
    }
    // Untuned, so the settings come from the rules and the cases stay quick. The perfect set is
    // run with the same ones.
    const auto result = runVanisk({"extract", "--no-tune", "--raw", "640x360", raw, path("logos")});
    ASSERT_EQ(result.status, 0) << result.err;
    auto lines = fields(result.out);
    const std::string perfect = writePerfectSet(clip.logos.front(), path("perfect"));
    const double extracted = psnrAfterRun(clip, raw, lines["logo"], lines["settings"], path("extracted.raw"));
    const double ideal = psnrAfterRun(clip, raw, perfect, lines["settings"], path("ideal.raw"));
    std::printf("    %s: logo area PSNR with the extracted set %.2f dB, with a perfect set %.2f dB (%s)\n",
                logoKindName(GetParam().kind), extracted, ideal, lines["settings"].c_str());
    EXPECT_GE(extracted, ideal - 1.0);
}

// The suffix keeps names apart where one kind runs both ways. Test names must be unique and may
// hold just letters, digits and underscores.
std::string removalName(const testing::TestParamInfo<RemovalCase>& removal) {
    return std::string(logoKindName(removal.param.kind)) + (removal.param.throughX264 ? "_x264" : "_raw");
}

// Two kinds run both raw and through x264, which shows what compression costs them. The others run
// through x264 alone.
INSTANTIATE_TEST_SUITE_P(
    LogoKinds, ExtractedSetRemoval,
    testing::Values(RemovalCase{LogoKind::TranslucentWhiteText, false}, RemovalCase{LogoKind::TranslucentWhiteText, true},
                    RemovalCase{LogoKind::OpaqueEmblem, true}, RemovalCase{LogoKind::BoxUnderText, true},
                    RemovalCase{LogoKind::PureRed, false}, RemovalCase{LogoKind::PureRed, true},
                    RemovalCase{LogoKind::FadingText, true}),
    removalName);

struct CommandFailure {
    const char* name;
    // {CLIP} stands for a raw clip with the logo, {SHORT} for a short one,
    // {EMPTY} for one without a logo, {OUT} for the output folder.
    std::vector<std::string> arguments;
    int status;
    std::string message;  // the whole line on stderr, with the same names
};

// Names the case in failure messages, so that its long argument list is not dumped.
void PrintTo(const CommandFailure& failure, std::ostream* out) { *out << failure.name; }

class ExtractCommandFailure : public ExtractCommand, public testing::WithParamInterface<CommandFailure> {};

// Runs a command that must be refused and checks all that the user can see of it: the status,
// exactly one line on stderr, nothing on stdout, and no output folder left behind.
TEST_P(ExtractCommandFailure, OneLineNoOutput) {
    ClipSpec withLogo = clipWithBox();
    withLogo.frames = 40;
    ClipSpec without;
    without.seed = 42;
    without.frames = 80;
    // Copied from the clip with the logo, so that its length of 20 frames is the one reason for
    // the refusal.
    ClipSpec shortClip = withLogo;
    shortClip.frames = 20;
    const std::string clip = writeRaw(withLogo, "clip.raw");
    const std::string empty = writeRaw(without, "empty.raw");
    const std::string shortRaw = writeRaw(shortClip, "short.raw");
    // Used on the arguments and on the expected message alike, so both name the same paths. Each
    // search goes on behind the inserted text, so a path that held a placeholder could not loop
    // forever.
    auto substitute = [&](std::string text) {
        for (const auto& [from, to] : {std::pair<std::string, std::string>{"{CLIP}", clip}, {"{EMPTY}", empty},
                                       {"{SHORT}", shortRaw}, {"{OUT}", path("out")}})
            for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
                text.replace(at, from.size(), to);
        return text;
    };
    std::vector<std::string> arguments = {"extract"};
    for (const std::string& word : GetParam().arguments) arguments.push_back(substitute(word));
    const auto result = runVanisk(arguments);
    EXPECT_EQ(result.status, GetParam().status);
    // The whole text is compared with its line end, so a second line or a stray warning fails too.
    EXPECT_EQ(result.err, "vanisk: " + substitute(GetParam().message) + "\n");
    EXPECT_EQ(result.out, "");
    // Holds for the cases that read the whole clip before refusing as well, so the folder must not
    // be created until there is a set to write.
    EXPECT_FALSE(fs::exists(path("out")));
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, ExtractCommandFailure,
    testing::Values(
        CommandFailure{"no_logo", {"--raw", "640x360", "{EMPTY}", "{OUT}"}, 1,
                       "{EMPTY}: no static logo found in 80 frames"},
        CommandFailure{"too_short", {"--raw", "640x360", "{SHORT}", "{OUT}"}, 1,
                       "{SHORT}: the clip is too short: 20 frames sampled, at least 32 needed"},
        CommandFailure{"too_few_samples", {"--raw", "640x360", "--frames", "32", "{CLIP}", "{OUT}"}, 1,
                       "{CLIP}: the clip is too short: 20 frames sampled, at least 32 needed"},
        CommandFailure{"not_whole_frames", {"--raw", "640x350", "{CLIP}", "{OUT}"}, 1,
                       "{CLIP}: 36864000 bytes is not a whole number of 640x350 frames of 896000 bytes"},
        CommandFailure{"rectangle_outside", {"--raw", "640x360", "--rect", "600,10,80,40", "{CLIP}", "{OUT}"}, 2,
                       "--rect: the rectangle reaches outside the 640x360 frame"},
        // The clip's logo lies at 520,41: nothing is there.
        CommandFailure{"rectangle_without_logo", {"--raw", "640x360", "--rect", "100,200,60,40", "{CLIP}", "{OUT}"}, 1,
                       "{CLIP}: no logo in the given rectangle: at most 0.00 opaque"},
        CommandFailure{"bad_rectangle", {"--rect", "1,2,3", "{CLIP}", "{OUT}"}, 2,
                       "--rect: expected X,Y,W,H, got 1,2,3"},
        CommandFailure{"settings_given", {"--alpha", "200", "{CLIP}", "{OUT}"}, 2,
                       "extract: takes no filter settings; it proposes its own on the settings: line"},
        CommandFailure{"one_file", {"--raw", "640x360", "{CLIP}"}, 2,
                       "extract: OUTDIR missing: give INPUT and OUTDIR"},
        CommandFailure{"no_image_folder", {"--images", "{OUT}/none*.bmp", "{OUT}"}, 1,
                       "{OUT}: cannot read the folder: No such file or directory"},
        CommandFailure{"tune_seconds_zero", {"--tune-seconds", "0", "{CLIP}", "{OUT}"}, 2,
                       "--tune-seconds: 0 is out of range 1..86400"},
        CommandFailure{"standard_input", {"--raw", "640x360", "-", "{OUT}"}, 2,
                       "extract: --raw reads frames from over the whole clip, so INPUT must be a file, not standard input"}),
    [](const testing::TestParamInfo<CommandFailure>& failure) { return std::string(failure.param.name); });

}  // namespace
}  // namespace vanisk::extract::test
