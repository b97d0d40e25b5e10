// `vanisk demo`: the whole workflow on a clip made from ffmpeg's own test
// sources, with a logo of known colour and opacity burnt in by us, so the
// result can be measured against the clean clip.
#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "system/atomic_output.h"
#include "app/cli_error.h"
#include "app/command_arguments.h"
#include "app/commands.h"
#include "bitmaps/bmp_writer.h"
#include "demo/demo_logo.h"
#include "demo/demo_pictures.h"
#include "filter/settings_table.h"
#include "system/file_system.h"
#include "system/interrupt.h"
#include "images/png_writer.h"
#include "plugin/linked_core.h"
#include "video/frame_decoder.h"
#include "video/frame_encoder.h"
#include "video/video_render.h"

namespace vanisk::cli {

namespace {

constexpr int32_t kWidth = 640;
constexpr int32_t kHeight = 360;
constexpr int32_t kRate = 25;
constexpr int32_t kSceneFrames = 32;  // four scenes, 5.12 s
constexpr int32_t kFrames = 4 * kSceneFrames;
constexpr int32_t kLogoX = 524;
constexpr int32_t kLogoY = 20;
constexpr double kOpacity = 0.55;
constexpr uint32_t kLogoColour = 0xffdc78;  // a warm gold
constexpr int32_t kShownFrame = 40;         // for the pictures: early in the second scene

// Moving, detailed content with scene cuts between four test sources; the
// random ones seeded, so every run makes the same clip and the same figures.
const char* const kClipGraph =
    "testsrc2=s=640x360:r=25:d=1.28,setsar=1[a];"
    "mandelbrot=s=640x360:r=25:maxiter=200:start_scale=1.2:end_scale=0.4:end_pts=32:"
    "outer=normalized_iteration_count,trim=end_frame=32,setpts=PTS-STARTPTS,setsar=1[b];"
    "cellauto=s=160x90:r=25:rule=110:random_fill_ratio=0.5:random_seed=2024,trim=end_frame=32,setpts=PTS-STARTPTS,"
    "scale=640x360:flags=neighbor,format=rgb24,lutrgb=r=val*0.8+30:g=val*0.5+50:b=val*0.2+90,setsar=1[c];"
    "smptehdbars=s=640x360:r=25:d=1.28,format=rgb24,setsar=1[d0];"
    "life=s=160x90:r=25:mold=20:ratio=0.3:random_seed=2024:life_color=#e0c080:death_color=#000000:mold_color=#406080,"
    "scale=640x360:flags=neighbor,trim=end_frame=32,setpts=PTS-STARTPTS,format=rgb24,setsar=1[e];"
    "[d0][e]blend=all_mode=average,setsar=1[d];"
    "[a][b][c][d]concat=n=4:v=1:a=0,format=bgra[out0]";

void makeFolder(const std::string& folder) {
    if (mkdir(folder.c_str(), 0777) == 0 || errno == EEXIST) {
        struct stat status {};
        if (stat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) return;
        throw CliError(folder + ": exists and is not a folder");
    }
    throw CliError(folder + ": cannot create the folder: " + std::strerror(errno));
}

void writeWhole(const std::string& path, const std::vector<uint8_t>& bytes) {
    AtomicOutput output(path, ExistingOutput::Replace);
    if (std::fwrite(bytes.data(), 1, bytes.size(), output.stream()) != bytes.size()) {
        throw CliError(path + ": writing failed: " + std::strerror(errno));
    }
    output.commit();
}

void writePicture(const std::string& path, const RgbPicture& picture) {
    writeWhole(path, pngBytes(picture.width, picture.height, picture.pixels));
}

std::string decibels(double value) {
    if (std::isinf(value)) return "inf dB (identical)";
    char text[32];
    std::snprintf(text, sizeof text, "%.1f dB", value);
    return text;
}

// What the demo writes, in the order a listing shows it.
struct DemoFiles {
    std::string folder;
    std::string logoBase;  // the set's names less "0.bmp" ...
    std::string withLogo;
    std::string removed;

    std::vector<std::string> all() const {
        std::vector<std::string> files{withLogo, removed};
        for (const char* selector : {"0", "1", "2"}) files.push_back(logoBase + selector + ".bmp");
        for (const char* picture : {"before", "after", "before-after", "close-up"}) {
            files.push_back(folder + "/" + picture + ".png");
        }
        return files;
    }
};

struct DemoOptions {
    SettingsOptions settings;  // the user's, after the demo's own
    ExistingOutput existing = ExistingOutput::Refuse;
    std::string folder = "vanisk-demo";
};

DemoOptions parseDemoOptions(ArgumentList& arguments) {
    DemoOptions options;
    const std::vector<std::string> folders =
        takeCommandArguments("demo", arguments, options.settings, [&](const std::string& option, ArgumentList&) {
            if (option != "-y" && option != "-n") return false;
            options.existing = option == "-y" ? ExistingOutput::Replace : ExistingOutput::Refuse;
            return true;
        });
    if (folders.size() > 1) throw CliError("demo: expected at most one OUTDIR", kUsageStatus);
    if (!folders.empty()) options.folder = folders.front();
    if (options.folder.empty()) throw CliError("demo: the folder name is empty", kUsageStatus);
    while (options.folder.size() > 1 && options.folder.back() == '/') options.folder.pop_back();
    return options;
}

DemoFiles demoFiles(const std::string& folder) {
    DemoFiles files;
    files.folder = folder;
    files.logoBase = folder + "/vanisk-logo_x_" + std::to_string(kLogoX) + "_y_" + std::to_string(kLogoY) + "_";
    files.withLogo = folder + "/with-logo.mkv";
    files.removed = folder + "/logo-removed.mkv";
    return files;
}

// Before any work, as every command refuses an existing output without -y:
// an earlier demo's files (or a user's of the same names) stay unless asked.
void checkDemoFilesFree(const DemoFiles& files, ExistingOutput existing) {
    if (existing == ExistingOutput::Replace) return;
    for (const std::string& file : files.all()) {
        if (examineFile(file).exists) throw CliError(file + " exists; -y replaces the demo's files");
    }
}

// The clean clip's logo rectangles and shown frame, and the frame with the
// logo, kept for the figures and the pictures.
struct DemoClip {
    std::vector<std::vector<uint32_t>> cleanRectangles;
    std::vector<uint32_t> cleanShown;
    std::vector<uint32_t> beforeShown;
    SquaredError before;
};

// The clean clip, with our logo burnt in, kept lossless.
DemoClip makeDemoClip(const FfmpegTools& tools, const DemoFiles& files, const DemoLogo& logo) {
    std::printf("vanisk demo: making a %dx%d clip of %d frames with a logo at x %d, y %d (opacity %.2f)\n", kWidth,
                kHeight, kFrames, kLogoX, kLogoY, kOpacity);
    std::fflush(stdout);
    const std::size_t pixels = static_cast<std::size_t>(kWidth) * kHeight;
    std::vector<uint32_t> frame(pixels);
    DemoClip clip;
    ChildProcess source({tools.ffmpeg, "-hide_banner", "-loglevel", "error", "-nostdin", "-f", "lavfi", "-i",
                         kClipGraph, "-frames:v", std::to_string(kFrames), "-f", "rawvideo", "-pix_fmt", "bgra",
                         "pipe:1"},
                        ChildInput::Null, ChildOutput::Pipe);
    AtomicOutput output(files.withLogo, ExistingOutput::Replace);
    output.closeStream();
    EncodeTarget target;
    target.path = output.temporaryPath();
    target.muxer = output.unnamed() ? muxerForName(files.withLogo) : "";
    target.displayName = files.withLogo;
    target.width = kWidth;
    target.height = kHeight;
    target.frameRate = Rational{kRate, 1};
    EncoderOptions lossless;
    lossless.codec = "ffv1";
    FrameEncoder encoder(tools, lossless, target);
    const std::size_t frameBytes = pixels * 4;
    for (int32_t index = 0; index < kFrames; ++index) {
        const long got = readFully(source.outputDescriptor(), frame.data(), frameBytes);
        throwIfInterrupted();
        if (got != static_cast<long>(frameBytes)) {
            source.closeOutput();
            source.wait();
            throw CliError("ffmpeg could not make the demo clip: " + source.lastErrorLine());
        }
        clip.cleanRectangles.push_back(cropRectangle(frame.data(), kWidth, kLogoX, kLogoY, logo.width, logo.height));
        if (index == kShownFrame) clip.cleanShown = frame;
        burnInLogo(logo, frame.data(), kWidth, kLogoX, kLogoY);
        clip.before.addRectangle(frame.data(), kWidth, kLogoX, kLogoY, logo.width, logo.height,
                                 clip.cleanRectangles.back().data());
        if (index == kShownFrame) clip.beforeShown = frame;
        encoder.write(frame.data());
    }
    source.closeOutput();
    source.wait();
    encoder.finish();
    output.commit();
    return clip;
}

// The bitmap set, as a user captures it: over black, over white, mask.
// Returns the picture over black, which the proposed strength reads.
std::vector<uint32_t> writeDemoSet(const DemoFiles& files, const DemoLogo& logo) {
    const std::vector<uint32_t> black = logoOverBlack(logo);
    writeWhole(files.logoBase + "0.bmp", encodeBmpTopDown(logo.width, logo.height, black));
    writeWhole(files.logoBase + "1.bmp", encodeBmpTopDown(logo.width, logo.height, logoOverWhite(logo)));
    writeWhole(files.logoBase + "2.bmp", encodeBmpTopDown(logo.width, logo.height, maskPicture(logo)));
    return black;
}

// The removal, exactly as `vanisk run` does it; lossless, so the figures
// measure the filter and not the codec.
void removeDemoLogo(PluginModule& plugin, const DemoFiles& files, const SettingsOptions& userSettings,
                    int32_t alpha) {
    RenderJob job;
    job.input = files.withLogo;
    job.output = files.removed;
    job.filter.settings.settings = {{pathOption(), files.logoBase + "0.bmp"},
                                    {optionOf(&FilterInstance::logoX), std::to_string(kLogoX)},
                                    {optionOf(&FilterInstance::logoY), std::to_string(kLogoY)},
                                    {optionOf(&FilterInstance::alpha), std::to_string(alpha)},
                                    // The clip is detailed right up to the logo: the
                                    // rectangle blur would soften the unmasked pixels too.
                                    {optionOf(&FilterInstance::bb), "0"}};
    for (const auto& setting : userSettings.settings) job.filter.settings.settings.push_back(setting);
    job.filter.settings.configLine = userSettings.configLine;
    job.filter.seed = 1;  // the same noise, the same figures, every run
    job.encoder.codec = "ffv1";
    job.existing = ExistingOutput::Replace;  // checked for the whole folder at the start
    std::printf("vanisk demo: removing it: vanisk run --logo %s0.bmp --alpha %d --bb 0 --codec ffv1 %s %s\n",
                files.logoBase.c_str(), alpha, files.withLogo.c_str(), files.removed.c_str());
    std::fflush(stdout);
    renderVideo(plugin, job);
}

struct DemoResult {
    SquaredError after;
    std::vector<uint32_t> afterShown;
};

// The result against the clean clip.
DemoResult measureDemoResult(const FfmpegTools& tools, const DemoFiles& files, const DemoClip& clip,
                             const DemoLogo& logo) {
    const VideoFacts facts = probeVideo(tools.ffprobe, files.removed);
    if (facts.width != kWidth || facts.height != kHeight) throw CliError(files.removed + ": has the wrong size");
    DemoResult result;
    std::vector<uint32_t> frame(static_cast<std::size_t>(kWidth) * kHeight);
    FrameDecoder decoder(tools, files.removed, facts);
    std::size_t index = 0;
    while (decoder.next(frame.data())) {
        if (index >= clip.cleanRectangles.size()) throw CliError(files.removed + ": has more frames than the demo clip");
        result.after.addRectangle(frame.data(), kWidth, kLogoX, kLogoY, logo.width, logo.height,
                                  clip.cleanRectangles[index].data());
        if (index == static_cast<std::size_t>(kShownFrame)) result.afterShown = frame;
        ++index;
    }
    if (index != clip.cleanRectangles.size()) throw CliError(files.removed + ": has fewer frames than the demo clip");
    return result;
}

// Whole frames, and the logo area enlarged.
void writeDemoPictures(const DemoFiles& files, const DemoClip& clip, const DemoResult& result, const DemoLogo& logo) {
    const RgbPicture clean = pictureOfFrame(clip.cleanShown, kWidth, kHeight);
    const RgbPicture beforePicture = pictureOfFrame(clip.beforeShown, kWidth, kHeight);
    const RgbPicture afterPicture = pictureOfFrame(result.afterShown, kWidth, kHeight);
    writePicture(files.folder + "/before.png", beforePicture);
    writePicture(files.folder + "/after.png", afterPicture);
    writePicture(files.folder + "/before-after.png", sideBySide({beforePicture, afterPicture}, 8));
    // A band around the rectangle, three times enlarged: before | after | clean.
    auto closeUp = [&](const RgbPicture& picture) {
        const int32_t left = kLogoX - 24;
        return enlargePicture(cropPicture(picture, left, 0, kWidth - left, kLogoY + logo.height + 20), 3);
    };
    writePicture(files.folder + "/close-up.png",
                 sideBySide({closeUp(beforePicture), closeUp(afterPicture), closeUp(clean)}, 8));
}

}  // namespace

int runDemoCommand(PluginModule& plugin, ArgumentList& arguments) {
    const DemoOptions options = parseDemoOptions(arguments);
    InterruptGuard interrupts;
    const FfmpegTools tools = findFfmpegTools();
    makeFolder(options.folder);
    const DemoFiles files = demoFiles(options.folder);
    checkDemoFilesFree(files, options.existing);

    const DemoLogo logo = makeDemoLogo(kOpacity, kLogoColour);
    const DemoClip clip = makeDemoClip(tools, files, logo);
    const std::vector<uint32_t> black = writeDemoSet(files, logo);
    removeDemoLogo(plugin, files, options.settings, builtInProposedAlpha(maxChannel(black)));
    const DemoResult result = measureDemoResult(tools, files, clip, logo);
    writeDemoPictures(files, clip, result, logo);

    std::printf("vanisk demo: PSNR of the logo area (%dx%d at x %d, y %d, %d frames): before %s, after %s\n",
                logo.width, logo.height, kLogoX, kLogoY, kFrames, decibels(clip.before.psnr()).c_str(),
                decibels(result.after.psnr()).c_str());
    std::printf("vanisk demo: in %s/: with-logo.mkv (input), logo-removed.mkv (result), the bitmap set %s{0,1,2}.bmp,\n"
                "  before.png, after.png, before-after.png (frame %d) and close-up.png (before | after | clean)\n",
                files.folder.c_str(), files.logoBase.substr(files.folder.size() + 1).c_str(), kShownFrame);
    return 0;
}

}  // namespace vanisk::cli
