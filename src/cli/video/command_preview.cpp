/*
 * Writes one picture of a video frame, the original with the logo rectangles outlined on the left
 * and the processed frame on the right. The command parses its options, builds the filter chain,
 * and refuses bad names and frame numbers as early as it can. It then decodes and filters from a
 * start frame up to the wanted one, plus the frames the motion fill looks ahead to. The picture
 * goes to a temporary output that is committed only once it is complete and no interrupt is
 * pending.
 */
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "system/atomic_output.h"
#include "app/cli_error.h"
#include "app/run_chain.h"
#include "app/command_arguments.h"
#include "app/commands.h"
#include "app/motion_fill_options.h"
#include "app/motion_fill_stage.h"
#include "app/rectangle_note.h"
#include "plugin/frame_filter.h"
#include "system/interrupt.h"
#include "plugin/preview_rectangle.h"
#include "images/png_writer.h"
#include "video/frame_decoder.h"
#include "video/jpeg_output.h"
#include "video/video_render.h"

namespace vanisk::cli {

namespace {

struct PreviewOptions {
    FilterRunOptions filter;
    std::string scriptFile;  // --script: the chain of a processing-settings script
    // Stays negative until --frame is given. The parser accepts nothing below 0, so a negative
    // value after parsing means the option was missing.
    int64_t frame = -1;
    bool fast = false;
    std::optional<MotionFillRun> motionFill;
    ExistingOutput existing = ExistingOutput::Refuse;
    std::string input;
    std::string output;
};

PreviewOptions parsePreviewOptions(ArgumentList& arguments) {
    PreviewOptions options;
    MotionFillOptions motionFill;
    // The callback returns true for an option it has taken, together with its value, and false for
    // one it does not know. When -y and -n are both given, the later one wins.
    const std::vector<std::string> files = takeCommandArguments(
        "preview", arguments, options.filter.settings, [&](const std::string& option, ArgumentList& words) {
            if (takeMotionFillOption(option, words, motionFill)) return true;
            if (option == "--frame") {
                options.frame = parseIntegerOption(option, words.takeValue(option), 0, UINT32_MAX);
            } else if (option == "--script") {
                options.scriptFile = words.takeValue(option);
                if (options.scriptFile.empty()) throw CliError("--script: the file name is empty", kUsageStatus);
            } else if (option == "--fast") {
                options.fast = true;
            } else if (option == "-y" || option == "-n") {
                options.existing = option == "-y" ? ExistingOutput::Replace : ExistingOutput::Refuse;
            } else if (option == "--seed") {
                options.filter.seed =
                    static_cast<uint32_t>(parseIntegerOption(option, words.takeValue(option), 0, UINT32_MAX));
            } else {
                return false;
            }
            return true;
        });
    // Resolved only after all words are read, because the motion fill options may stand in any
    // order among the others.
    options.motionFill = motionFillSettings(motionFill);
    if (options.frame < 0) throw CliError("preview: --frame N is missing", kUsageStatus);
    checkFileNames("preview", files, {"INPUT", "OUT.png (or .jpg)"});
    options.input = files[0];
    options.output = files[1];
    return options;
}

enum class PictureFormat { Png, Jpeg };

// The format the name's extension asks for; any other is refused, so that
// the file holds what its name says.
PictureFormat pictureFormatOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::size_t dot = path.rfind('.');
    // A dot before the last slash belongs to a folder: "shots.v2/frame" has no extension and is
    // refused, while "shots.v2/frame.PNG" gives ".png" once lowered.
    std::string extension = dot == std::string::npos || (slash != std::string::npos && dot < slash) ? "" : path.substr(dot);
    for (char& letter : extension) letter = static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
    if (extension == ".png") return PictureFormat::Png;
    if (extension == ".jpg" || extension == ".jpeg") return PictureFormat::Jpeg;
    throw CliError(path + ": preview writes PNG or JPEG pictures; end the name in .png or .jpg", kUsageStatus);
}

// Frame N as decoded and as the run would write it.
struct PreviewFrames {
    std::vector<uint32_t> original;
    std::vector<uint32_t> processed;
};

[[noreturn]] void throwNoSuchFrame(const std::string& input, int64_t frames, int64_t frame) {
    throw CliError(input + ": has " + std::to_string(frames) + " frames, so there is no frame " + std::to_string(frame) +
                   " (the first is 0)");
}

// Fill reuse depends on the frames before N, so they are filtered too, unless
// --fast trades that for a seek. The motion fill borrows from the frames up to
// its reach after N, which are read as well, and with --fast from as many
// before it.
int64_t firstFrameToFilter(const PreviewOptions& options) {
    // With frame 100 and a reach of 5, --fast starts at 95; with frame 3 it is held at 0. Without
    // --fast the start is 0 whatever the reach.
    const int64_t reach = options.motionFill ? options.motionFill->settings.reach : 0;
    return options.fast ? std::max<int64_t>(0, options.frame - reach) : 0;
}

// Decodes and filters from `first` to the frames N needs, as run would.
PreviewFrames filterUpToFrame(PluginModule& plugin, const PreviewOptions& options, const FfmpegTools& tools,
                              const VideoFacts& facts, FrameFilter& filter, int64_t first) {
    const std::size_t pixels = static_cast<std::size_t>(facts.width) * static_cast<std::size_t>(facts.height);
    std::unique_ptr<MotionFillStage> motion;
    if (options.motionFill) {
        motion = std::make_unique<MotionFillStage>(
            options.motionFill->settings,
            motionFillLogos(plugin, options.filter, filter, *options.motionFill, facts.width, facts.height, 0, 0),
            facts.width, facts.height, pixels);
    }
    std::vector<uint32_t> source(pixels);
    std::vector<uint32_t> destination(pixels);
    PreviewFrames frames{std::vector<uint32_t>(pixels), std::vector<uint32_t>(pixels)};
    // Frames out are counted apart from frames decoded, because the motion fill may hold a frame
    // back and hand it on some pushes later. They come out in order, so the count alone tells
    // which one is N.
    int64_t handedOn = first;  // the number of the next frame out
    const auto keepFrameN = [&](const uint32_t* frame) {
        if (handedOn++ == options.frame) std::copy(frame, frame + pixels, frames.processed.begin());
    };
    DecodeOptions decode;
    decode.firstFrame = first;
    // The number of frames from `first` up to N and the motion fill's reach after it. For frame
    // 100, reach 5 and first 95 this is 100 + 1 + 5 - 95 = 11, the frames 95 to 105; without a
    // motion fill it stops at N itself.
    decode.maxFrames = options.frame + 1 + (options.motionFill ? options.motionFill->settings.reach : 0) - first;
    FrameDecoder decoder(tools, options.input, facts, decode);
    int64_t decoded = 0;
    while (decoded < decode.maxFrames && decoder.next(source.data())) {
        filter.process(source.data(), destination.data());
        if (first + decoded == options.frame) frames.original = source;
        // A null result means the stage has no frame ready yet, so nothing is counted. Without a
        // motion fill each filtered frame is handed on at once.
        const uint32_t* out = motion ? motion->push(source.data(), destination.data(), destination.data())
                                     : destination.data();
        if (out != nullptr) keepFrameN(out);
        ++decoded;
    }
    // The last frame decoded is first + decoded - 1, so N was reached only if the sum is greater
    // than N. A clip that ends after N but within the reach is accepted, and the motion fill works
    // with the frames it got.
    if (first + decoded <= options.frame) throwNoSuchFrame(options.input, first + decoded, options.frame);
    // Frames still held are handed on after the last push. N may be among them, as when the clip
    // ends before its full reach, so its processed picture could stay blank without this loop.
    if (motion) {
        while (const uint32_t* held = motion->drain()) keepFrameN(held);
    }
    // A clip that ended before the frames after N were all read has had its
    // decoder finished by the last read.
    if (decoded == decode.maxFrames) decoder.finish();
    return frames;
}

// The original with the rectangles outlined on the left, processed on the right.
std::vector<uint32_t> sideBySide(PreviewFrames& frames, const VideoFacts& facts, const std::vector<LogoRectangle>& rectangles) {
    // The outlines are drawn straight into frames.original, which is why the frames come in by
    // non-const reference; the processed half stays unmarked.
    for (const LogoRectangle& rectangle : rectangles) {
        outlineRectangle(frames.original, facts.width, facts.height, rectangle, 0xff00ff);
    }
    const std::size_t width = static_cast<std::size_t>(facts.width);
    std::vector<uint32_t> picture(width * static_cast<std::size_t>(facts.height) * 2);
    for (std::size_t row = 0; row < static_cast<std::size_t>(facts.height); ++row) {
        // A picture row is two frame rows long. With width 4, row 1 is read from index 4 and lands
        // at index 8 on the left and 12 on the right.
        std::copy_n(&frames.original[row * width], width, &picture[row * width * 2]);
        std::copy_n(&frames.processed[row * width], width, &picture[row * width * 2 + width]);
    }
    return picture;
}

void writePicture(AtomicOutput& output, PictureFormat format, const FfmpegTools& tools, const std::string& path,
                  const VideoFacts& facts, const std::vector<uint32_t>& picture) {
    if (format == PictureFormat::Png) {
        if (!writePng(output.stream(), facts.width * 2, facts.height, picture)) {
            throw CliError(path + ": writing failed: " + std::strerror(errno));
        }
    } else {
        // The PNG goes through the open stream, but the JPEG is written by name to the temporary
        // path, so our own stream on that file is closed first. `path` is passed along as well,
        // besides the file actually written.
        output.closeStream();
        writeJpeg(tools, output.temporaryPath(), path, facts.width * 2, facts.height, picture);
    }
}

std::string rectanglesText(const std::vector<LogoRectangle>& rectangles) {
    std::string where;
    for (const LogoRectangle& rectangle : rectangles) {
        where += (where.empty() ? "" : ", ") + std::to_string(rectangle.width) + "x" + std::to_string(rectangle.height) +
                 " at x " + std::to_string(rectangle.x) + ", y " + std::to_string(rectangle.y);
    }
    return where;
}

}  // namespace

int runPreviewCommand(PluginModule& plugin, ArgumentList& arguments) {
    PreviewOptions options = parsePreviewOptions(arguments);
    // The chain run would drive, so a job can be looked at before it runs.
    std::vector<std::string> notes;
    options.filter.chain = runChain(options.scriptFile, options.filter.settings, plugin.definition().name, notes);
    for (const std::string& note : notes) std::fprintf(stderr, "vanisk: note: %s\n", note.c_str());
    // Settled before the tools are looked up or the output is opened, so a wrong extension costs
    // no work.
    const PictureFormat format = pictureFormatOf(options.output);
    InterruptGuard interrupts;
    const FfmpegTools tools = findFfmpegTools();
    checkVideoInput(options.input, options.output);
    // Before any work: an existing picture is refused without -y.
    AtomicOutput output(options.output, options.existing);
    const VideoFacts facts = probeVideo(tools.ffprobe, options.input);
    // The probed count is relied on only when it is exact and the rate is constant. With 250
    // frames the last is 249, so frame 250 is refused here; in the other cases filterUpToFrame
    // finds out by decoding.
    if (facts.frameCountExact && !facts.variableRate() && options.frame >= facts.frameCount) {
        throwNoSuchFrame(options.input, facts.frameCount, options.frame);
    }

    const int64_t first = firstFrameToFilter(options);
    // The filter gets the same start frame as the decoder in filterUpToFrame, so both number the
    // frames alike. It has to be set before the filter is constructed from these options.
    options.filter.firstFrame = static_cast<uint32_t>(first);
    FrameFilter filter(plugin, options.filter, facts.width, facts.height);
    std::vector<LogoRectangle> rectangles;
    // One rectangle for each link of the chain, in chain order. They are outlined in the picture
    // and listed in the closing message, which says "rectangles" when there is more than one.
    for (const ChainLink& link : chainLinks(options.filter)) {
        rectangles.push_back(findLogoRectangle(plugin, link.settings, facts.width, facts.height));
    }
    printRectangleNotes(plugin, options.filter, facts.width, facts.height);
    PreviewFrames frames = filterUpToFrame(plugin, options, tools, facts, filter, first);
    filter.end();

    writePicture(output, format, tools, options.output, facts, sideBySide(frames, facts, rectangles));
    // Checked between writing and committing: an interrupt during the work leaves by exception
    // here, so commit() is not reached.
    throwIfInterrupted();
    output.commit();
    std::printf("frame %lld: logo rectangle%s %s; original (outlined) and processed written to %s\n",
                static_cast<long long>(options.frame), rectangles.size() > 1 ? "s" : "", rectanglesText(rectangles).c_str(),
                options.output.c_str());
    return 0;
}

}  // namespace vanisk::cli
