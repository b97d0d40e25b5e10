// The rectangle-only path of vanisk run on yuv420p video: the crop around
// the logo, its conversion back into the frame, and that the filter's
// rectangle comes out exactly as on the full-frame path.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "app/argument_list.h"
#include "plugin/frame_filter.h"
#include "plugin/linked_core.h"
#include "video/rectangle_frames.h"
#include "settings/settings.h"
#include "cli/video/recording_fixtures.h"
#include "support/video_fixtures.h"
#include "video/frame_decoder.h"
#include "video/video_render.h"

namespace vanisk::test {
namespace {

using cli::CropRectangle;
using cli::LogoRectangle;

// Holds the path that filters a crop around the logo against the path that filters whole BGRA
// frames. The tests climb from the parts to the program: the crop's geometry, the conversion back
// to YUV, the plan, the decoder that delivers a frame and its crop together, and at last complete
// runs. planRectangleOnly either returns a plan with the crop, the YUV format and the filter's
// settings, or nothing when the full path must be used. fullFrameRectangles and cropRectangles
// then drive both ways with the same job and seed, and their bytes have to be equal.
bool sameCrop(const CropRectangle& a, const CropRectangle& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

TEST(RectangleCrop, WidensToEvenEdgesInsideTheFrame) {
    struct Case {
        LogoRectangle logo;
        bool taken;
        CropRectangle crop;
    };
    // Left and top edges round down to even, right and bottom edges up. A logo at 21 that is 16
    // wide ends at 37, so the crop runs from 20 to 38 and is 18 wide; one 15 wide ends at 36 and
    // needs 16.
    const Case cases[] = {
        {{20, 10, 16, 12}, true, {20, 10, 16, 12}},  // even already
        {{21, 11, 16, 12}, true, {20, 10, 18, 14}},  // odd corner: one more column and row each side
        {{21, 11, 15, 11}, true, {20, 10, 16, 12}},
        {{47, 35, 17, 13}, true, {46, 34, 18, 14}},  // against the far edges
        {{0, 0, 64, 48}, true, {0, 0, 64, 48}},      // the whole frame
        {{-1, 0, 16, 12}, false, {}},                // outside: the full path reports it
        {{50, 0, 16, 12}, false, {}},
        {{0, 40, 16, 12}, false, {}},
        {{0, 0, 0, 12}, false, {}},
    };
    for (const Case& c : cases) {
        CropRectangle crop;
        const bool taken = cli::evenCropAround(c.logo, 64, 48, crop);
        EXPECT_EQ(taken, c.taken) << c.logo.x << "," << c.logo.y;
        // The crop is compared only when both sides say it was taken; a disagreement has already
        // been reported, and after a refusal the crop means nothing.
        if (taken && c.taken) {
            EXPECT_TRUE(sameCrop(crop, c.crop)) << crop.x << "," << crop.y << " " << crop.width;
        }
    }
    CropRectangle crop;
    EXPECT_FALSE(cli::evenCropAround({0, 0, 4, 4}, 63, 48, crop));  // an odd frame has no 4:2:0 crop
}

// Smooth colours, where ffmpeg's chroma filter and a 2x2 average agree.
std::vector<uint32_t> gradientPicture(int width, int height) {
    std::vector<uint32_t> picture(static_cast<std::size_t>(width * height));
    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column) {
            // Runs from 0 in the first column to 255 in the last. The divisor asks for a picture
            // at least two pixels wide, and the next line for one two pixels high.
            const uint32_t red = static_cast<uint32_t>(column * 255 / (width - 1));
            const uint32_t green = static_cast<uint32_t>(row * 255 / (height - 1));
            // Stays positive while column + row is at most 200. At 64 x 48 the lowest value is 200
            // - 63 - 47 = 90; a negative one would wrap and spill into the other colours.
            const uint32_t blue = static_cast<uint32_t>(200 - column - row);
            picture[static_cast<std::size_t>(row * width + column)] = 0xff000000u | red << 16 | green << 8 | blue;
        }
    }
    return picture;
}

// A sample of a frame of this format (8 or 10 bits).
int sampleAt(const std::string& frame, const cli::YuvFormat& format, std::size_t index) {
    // The index counts samples, not bytes, so that the caller can walk both depths alike.
    if (format.bits == 8) return static_cast<uint8_t>(frame[index]);
    // Ten-bit samples are stored low byte first: the bytes ac 03 read as 0x3ac = 940. The casts
    // keep a signed char from spreading its sign over the upper bits.
    return static_cast<uint8_t>(frame[2 * index]) | static_cast<uint8_t>(frame[2 * index + 1]) << 8;
}

TEST(RectanglePaste, ConvertsAsFfmpegDoesInEveryFormat) {
    SKIP_WITHOUT_FFMPEG();
    TempFolder folder;
    const int width = 64, height = 48;
    const std::vector<uint32_t> picture = gradientPicture(width, height);
    std::vector<uint8_t> bytes(picture.size() * 4);
    // Copies the pixels as they lie in memory. On a little-endian machine 0xAARRGGBB lies there as
    // B, G, R, A, which is what ffmpeg is told to read below.
    std::memcpy(bytes.data(), picture.data(), bytes.size());
    writeFile(folder.file("in.bgra"), bytes);
    struct Case {
        const char* pixelFormat;
        const char* matrix;  // as ffprobe names it
        const char* scaler;  // as ffmpeg's scaler does
        const char* range;
    };
    // A stream whose matrix is unknown is expected to convert as BT.601. The cases mix matrices,
    // ranges, subsamplings and depths rather than trying every combination.
    const Case cases[] = {
        {"yuv420p", "unknown", "bt601", "tv"},     {"yuv420p", "bt709", "bt709", "tv"},
        {"yuv420p", "bt709", "bt709", "pc"},       {"yuv420p", "smpte170m", "bt601", "pc"},
        {"yuv422p", "bt709", "bt709", "tv"},       {"yuv444p", "bt2020nc", "bt2020", "tv"},
        {"yuv420p10le", "bt709", "bt709", "tv"},   {"yuv422p10le", "bt2020nc", "bt2020", "pc"},
        {"yuv444p10le", "unknown", "bt601", "tv"}, {"yuv420p", "fcc", "fcc", "tv"},
        {"yuvj420p", "bt709", "bt709", "pc"},
    };
    for (const Case& c : cases) {
        const std::optional<cli::YuvFormat> format = cli::yuvFormatFor(c.pixelFormat, c.matrix, c.range);
        ASSERT_TRUE(format.has_value()) << c.pixelFormat << " " << c.matrix;
        // ffmpeg makes the reference from the same BGRA picture, with the matrix and range set on
        // the scaler, so its own defaults play no part.
        const CommandResult converted = runProgram(
            {"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-f", "rawvideo", "-pix_fmt", "bgra", "-s",
             "64x48", "-i", "file:" + folder.file("in.bgra"), "-vf",
             std::string("scale=out_color_matrix=") + c.scaler + ":out_range=" + c.range, "-f", "rawvideo",
             "-pix_fmt", c.pixelFormat, "pipe:1"});
        ASSERT_EQ(converted.status, 0) << converted.err;
        const std::size_t frameBytes = cli::yuvFrameBytes(*format, width, height);
        ASSERT_EQ(converted.out.size(), frameBytes) << c.pixelFormat;

        std::string ours(frameBytes, '\0');
        // The crop is the whole frame, so each sample of the frame is converted and can be
        // compared with ffmpeg's.
        cli::pasteBgraIntoYuv(picture.data(), {0, 0, width, height}, *format, reinterpret_cast<uint8_t*>(ours.data()),
                              width, height);
        int worst = 0;
        // The loop runs over samples: a yuv420p10le frame has 9216 bytes and 4608 samples.
        for (std::size_t at = 0; at < frameBytes / (format->bits > 8 ? 2 : 1); ++at) {
            worst = std::max(worst, std::abs(sampleAt(ours, *format, at) - sampleAt(converted.out, *format, at)));
        }
        // One step of 8 bits, in the format's own steps.
        EXPECT_LE(worst, 1 << (format->bits - 8)) << c.pixelFormat << " " << c.matrix << " " << c.range;
    }
}

TEST(RectanglePaste, FormatsTheCropCannotExpressAreRefused) {
    EXPECT_FALSE(cli::yuvFormatFor("nv12", "bt709", "tv").has_value());        // semi-planar
    EXPECT_FALSE(cli::yuvFormatFor("yuv420p12le", "bt709", "tv").has_value()); // another depth
    EXPECT_FALSE(cli::yuvFormatFor("yuv420p", "bt2020c", "tv").has_value());   // constant luminance
    EXPECT_FALSE(cli::yuvFormatFor("bgr0", "unknown", "unknown").has_value());
    EXPECT_TRUE(cli::yuvFormatFor("yuv420p", "", "").has_value());             // untagged: BT.601, limited
}

TEST(RectanglePaste, WritesOnlyTheCrop) {
    const int width = 16, height = 8;
    const CropRectangle crop{4, 2, 6, 4};
    // White and black have no colour of their own, so the expected chroma is the neutral 128
    // whatever the matrix, and luma takes the two ends of the limited range.
    std::vector<uint32_t> pixels(static_cast<std::size_t>(crop.width * crop.height), 0xffffffffu);  // white
    pixels[0] = 0xff000000u;  // a black top-left corner
    // The fill value 0x77 is none of the values the paste should write (16, 235 and 128), so an
    // untouched byte can be told from a written one.
    std::vector<uint8_t> frame(cli::yuv420FrameBytes(width, height), 0x77);
    cli::pasteBgraIntoYuv(pixels.data(), crop, *cli::yuvFormatFor("yuv420p", "unknown", "unknown"), frame.data(), width,
                          height);

    // 16 x 8 / 4 = 32 bytes, the size of the U plane and so the distance from a U sample to its V
    // sample.
    const std::size_t chromaPlane = static_cast<std::size_t>(width * height / 4);
    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column) {
            const bool inside = row >= crop.y && row < crop.y + crop.height && column >= crop.x &&
                                column < crop.x + crop.width;
            // In limited range black is 16 and white is 235. The single black pixel sits at row 2,
            // column 4, and shows a crop read from the wrong end or pasted at the wrong place.
            const uint8_t expected = !inside ? 0x77 : (row == crop.y && column == crop.x) ? 16 : 235;
            EXPECT_EQ(frame[static_cast<std::size_t>(row * width + column)], expected) << row << "," << column;
        }
    }
    for (int row = 0; row < height / 2; ++row) {
        for (int column = 0; column < width / 2; ++column) {
            // Halving the crop gives chroma rows 1 and 2 and columns 2 to 4. This comes out whole
            // because the crop's position and size are even.
            const bool inside = row >= crop.y / 2 && row < (crop.y + crop.height) / 2 && column >= crop.x / 2 &&
                                column < (crop.x + crop.width) / 2;
            const std::size_t at = static_cast<std::size_t>(width * height + row * width / 2 + column);
            // The first chroma sample averages one black and three white pixels. Any mix of the
            // two is grey, so it is 128 like the others.
            EXPECT_EQ(frame[at], inside ? 128 : 0x77) << "U " << row << "," << column;
            EXPECT_EQ(frame[at + chromaPlane], inside ? 128 : 0x77) << "V " << row << "," << column;
        }
    }
}

// Builds a job from settings written as on the command line. An argument that is no setting is a
// mistake in the test and throws. The fixed seed is what lets two separate filter runs on one job
// be compared byte for byte, noise included.
cli::RenderJob jobFor(const std::string& input, const std::vector<std::string>& settings) {
    cli::RenderJob job;
    job.input = input;
    cli::ArgumentList arguments(settings);
    while (!arguments.done()) {
        if (!cli::takeSettingsOption(arguments, job.filter.settings)) throw std::runtime_error("not a setting");
    }
    job.filter.seed = 7;
    return job;
}

// The filter's output inside the crop, frame after frame, on the full-frame
// path: whole BGRA frames through a filter of the frame's size.
std::string fullFrameRectangles(cli::PluginModule& plugin, const cli::RenderJob& job, const cli::VideoFacts& facts,
                                const CropRectangle& crop) {
    const cli::FfmpegTools tools = cli::findFfmpegTools();
    // The filter has the frame's size and the job's own settings, so positions count from the
    // frame's corner.
    cli::FrameFilter filter(plugin, job.filter, facts.width, facts.height);
    cli::FrameDecoder decoder(tools, job.input, facts);
    const std::size_t pixels = static_cast<std::size_t>(facts.width * facts.height);
    std::vector<uint32_t> source(pixels), destination(pixels);
    std::string rectangles;
    while (decoder.next(source.data())) {
        // The filter gets the whole frame, and the crop is cut out only afterwards, so the cut
        // cannot influence what the filter computes.
        filter.process(source.data(), destination.data());
        for (int row = crop.y; row < crop.y + crop.height; ++row) {
            // Steps by the frame's width, not the crop's, to reach the row. For a 64-wide frame
            // and a crop at 20, 10 the first pixel is number 10 * 64 + 20 = 660.
            const uint32_t* start = destination.data() + row * facts.width + crop.x;
            rectangles.append(reinterpret_cast<const char*>(start), static_cast<std::size_t>(crop.width) * 4);
        }
    }
    filter.end();
    return rectangles;
}

// The same on the rectangle-only path: the decoder's BGRA crop through a
// filter of the crop's size.
std::string cropRectangles(cli::PluginModule& plugin, const cli::RectangleOnly& plan, const cli::RenderJob& job,
                           const cli::VideoFacts& facts) {
    const cli::FfmpegTools tools = cli::findFfmpegTools();
    // Takes the plan's filter settings, not the job's: this filter sees just the crop, so its logo
    // positions have to count from the crop's corner.
    cli::FrameFilter filter(plugin, plan.filter, plan.crop.width, plan.crop.height);
    cli::DecodeOptions options;
    // The decoder has to cut the same crop, with the same stacked parts, that the filter settings
    // were planned for. Otherwise the logo would lie elsewhere in the picture than the filter
    // expects.
    options.crop = plan.crop;
    options.stacked = plan.stacked;
    options.yuv = plan.yuv;
    cli::FrameDecoder decoder(tools, job.input, facts, options);
    std::vector<uint8_t> yuv(cli::yuvFrameBytes(plan.yuv, facts.width, facts.height));
    const std::size_t pixels = static_cast<std::size_t>(plan.crop.width * plan.crop.height);
    std::vector<uint32_t> source(pixels), destination(pixels);
    std::string rectangles;
    while (decoder.next(yuv.data())) {
        // Each frame is read as a pair, first the whole YUV frame and then its crop. The YUV bytes
        // are not used here but must be taken all the same. A missing crop throws, as the pictures
        // after it would no longer belong together.
        if (!decoder.nextCrop(source.data())) throw std::runtime_error("a frame without its crop");
        filter.process(source.data(), destination.data());
        // The crop-sized result is appended whole, which gives the same layout that
        // fullFrameRectangles builds row by row.
        rectangles.append(reinterpret_cast<const char*>(destination.data()), pixels * 4);
    }
    filter.end();
    return rectangles;
}

TEST(RectangleOnlyRun, FiltersTheRectangleExactlyAsTheFullFrame) {
    SKIP_WITHOUT_FFMPEG();
    TempFolder folder;
    const std::string logo = writeLogoSet(folder);
    makeClip(folder.file("in.mp4"), 12);
    const cli::VideoFacts facts = probe(folder.file("in.mp4"));
    // The rest relies on a clip in a format the rectangle path can take, so a different default in
    // the fixture should fail here and not later.
    ASSERT_EQ(facts.pixelFormat, "yuv420p");
    cli::PluginModule plugin(cli::linkedPluginEntryPoints());

    struct Case {
        std::vector<std::string> settings;
        CropRectangle crop;
    };
    // At x 31 a logo 16 wide ends at 47, so the crop runs from 30 to 48. The third case shows that
    // --side and --feather do not widen it: 33 to 49 becomes 32 to 50, the rounding to even edges
    // and no more.
    const Case cases[] = {
        {{"--x", "20", "--y", "10"}, {20, 10, 16, 12}},
        {{"--x", "31", "--y", "17", "--alpha", "120", "--noise", "6"}, {30, 16, 18, 14}},
        {{"--x", "33", "--y", "5", "--side", "2", "--feather", "3", "--alpha", "0"}, {32, 4, 18, 14}},
        // Past the right and bottom edges: the start's lowered position.
        {{"--x", "60", "--y", "45", "--scene", "20"}, {48, 36, 16, 12}},
    };
    for (const Case& c : cases) {
        // The logo comes first, so settings[3] and settings[5] are the x and y values that the
        // failure messages print.
        std::vector<std::string> settings{"--logo", logo};
        settings.insert(settings.end(), c.settings.begin(), c.settings.end());
        const cli::RenderJob job = jobFor(folder.file("in.mp4"), settings);
        const std::optional<cli::RectangleOnly> plan = cli::planRectangleOnly(plugin, job, facts);
        ASSERT_TRUE(plan.has_value()) << settings[3];
        EXPECT_TRUE(sameCrop(plan->crop, c.crop)) << plan->crop.x << "," << plan->crop.y << " " << plan->crop.width
                                                  << "x" << plan->crop.height;
        // Cuts at the crop the plan chose, so the two strings have the same shape even when that
        // crop is not the expected one.
        const std::string full = fullFrameRectangles(plugin, job, facts, plan->crop);
        const std::string cropped = cropRectangles(plugin, *plan, job, facts);
        // Two empty strings would be equal as well. Twelve frames of a 16 x 12 crop must give 12 *
        // 192 * 4 = 9216 bytes.
        EXPECT_EQ(full.size(), 12u * static_cast<std::size_t>(plan->crop.width * plan->crop.height) * 4);
        // Compared as a bool, so that a failure prints the settings and not thousands of raw
        // bytes.
        EXPECT_TRUE(full == cropped) << "settings " << settings[3] << " " << settings[5];
    }
}

// Rows of `part` (at `x`, `y` in pictures `width` wide) from every picture of `pictures`.
std::string partOf(const std::string& pictures, int32_t width, int32_t height, const CropRectangle& part, int32_t x,
                   int32_t y) {
    // The position comes apart from the part itself, because the same rectangle lies at one place
    // in the frame and at another in the crop. The part must fit inside the picture at that
    // position.
    const std::size_t pictureBytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    std::string rows;
    // Goes on while a complete picture is left; a shorter rest at the end is ignored.
    for (std::size_t start = 0; start + pictureBytes <= pictures.size(); start += pictureBytes) {
        for (int32_t row = 0; row < part.height; ++row) {
            rows.append(pictures, start + (static_cast<std::size_t>(y + row) * width + x) * 4,
                        static_cast<std::size_t>(part.width) * 4);
        }
    }
    return rows;
}

// A chain's crop holds every instance's rectangle, each instance placed in
// it: one crop around rectangles that lie close, the parts of the frame
// stacked for rectangles far apart. The instances' rectangles come out as on
// the full frame.
TEST(RectangleOnlyRun, FiltersAChainInTheCropAroundAllItsRectangles) {
    SKIP_WITHOUT_FFMPEG();
    TempFolder folder;
    const std::string logo = writeLogoSet(folder);
    makeClip(folder.file("in.mp4"), 12);
    const cli::VideoFacts facts = probe(folder.file("in.mp4"));
    cli::PluginModule plugin(cli::linkedPluginEntryPoints());
    struct Case {
        std::vector<std::vector<std::string>> instances;
        CropRectangle crop;
        std::size_t stacked;
    };
    // In the first case the logos span columns 5 to 29 and rows 7 to 23, which widens to 26 x 18
    // at 4, 6. In the second, two logos share a part of 22 x 18 and the far one needs 18 x 14.
    // Stacked, they take the larger width and the summed heights: 22 x 32.
    const Case cases[] = {
        {{{"--x", "5", "--y", "7"}, {"--x", "13", "--y", "9", "--alpha", "120", "--noise", "6"},
          {"--x", "9", "--y", "11", "--start", "3", "--end", "8"}},
         {4, 6, 26, 18}, 0},
        {{{"--x", "5", "--y", "7"}, {"--x", "39", "--y", "29", "--alpha", "120", "--noise", "6"},
          {"--x", "9", "--y", "11", "--start", "3", "--end", "8"}},
         {0, 0, 22, 32}, 2},
    };
    for (const Case& c : cases) {
        // Starts without settings of its own: the logos all go into the chain, and the job brings
        // the input and the seed.
        cli::RenderJob job = jobFor(folder.file("in.mp4"), {});
        // Each instance is copied by value because the logo's option is put in front of it.
        for (std::vector<std::string> settings : c.instances) {
            settings.insert(settings.begin(), {"--logo", logo});
            // jobFor serves only to parse this instance's options. Its seed is dropped, and the
            // outer job's seed holds for the chain.
            job.filter.chain.push_back(cli::ChainLink{jobFor(job.input, settings).filter.settings, settings[3]});
        }
        const std::optional<cli::RectangleOnly> plan = cli::planRectangleOnly(plugin, job, facts);
        ASSERT_TRUE(plan.has_value());
        EXPECT_TRUE(sameCrop(plan->crop, c.crop)) << plan->crop.x << "," << plan->crop.y << " " << plan->crop.width
                                                  << "x" << plan->crop.height;
        EXPECT_EQ(plan->stacked.size(), c.stacked);
        // One paste for each instance, even where two of them share a stacked part.
        ASSERT_EQ(plan->pastes.size(), 3u);
        const CropRectangle whole{0, 0, facts.width, facts.height};
        const std::string full = fullFrameRectangles(plugin, job, facts, whole);
        const std::string cropped = cropRectangles(plugin, *plan, job, facts);
        // Keeps just the last link. Its output alone is the yardstick that shows whether the links
        // before it had any effect.
        cli::RenderJob last = job;
        last.filter.chain.erase(last.filter.chain.begin(), last.filter.chain.end() - 1);
        const std::string lastOnly = fullFrameRectangles(plugin, last, facts, whole);
        bool chainShows = false;
        for (const cli::CropPaste& paste : plan->pastes) {
            const std::string expected = partOf(full, facts.width, facts.height, paste.frame, paste.frame.x, paste.frame.y);
            EXPECT_EQ(expected.size(), 12u * static_cast<std::size_t>(paste.frame.width * paste.frame.height) * 4);
            // The frame position finds the rectangle in the full picture, and cropX and cropY find
            // it in the crop. A wrong placement in a stacked crop shows here as different pixels.
            EXPECT_TRUE(expected == partOf(cropped, plan->crop.width, plan->crop.height, paste.frame, paste.cropX,
                                           paste.cropY))
                << paste.frame.x << "," << paste.frame.y;
            // Becomes true at the first rectangle where the chain's result differs from that of
            // its last instance alone, and stays true from then on.
            chainShows = chainShows ||
                         expected != partOf(lastOnly, facts.width, facts.height, paste.frame, paste.frame.x, paste.frame.y);
        }
        // Each instance changed its rectangle: the chain is not its last instance alone.
        EXPECT_TRUE(chainShows);
    }
}

TEST(RectangleOnlyRun, TakenWhereTheOutputKeepsAPlanarYuvSourceAsItIs) {
    SKIP_WITHOUT_FFMPEG();
    TempFolder folder;
    const std::string logo = writeLogoSet(folder);
    makeClip(folder.file("in.mp4"), 2);
    // An odd size needs 4:4:4, since x264 does not take odd sides in 4:2:0. This leaves the size
    // as the reason for refusing the clip, because 444.mp4 in the same format is taken.
    makeClip(folder.file("odd.mp4"), 2, "64x48", false, {"-vf", "scale=63:47", "-c:v", "libx264", "-pix_fmt", "yuv444p"});
    makeClip(folder.file("444.mp4"), 2, "64x48", false, {"-c:v", "libx264", "-pix_fmt", "yuv444p"});
    makeClip(folder.file("10bit.mkv"), 2, "64x48", false, {"-c:v", "libx264", "-pix_fmt", "yuv422p10le"});
    makeClip(folder.file("rgb.mkv"), 2, "64x48", false, {"-c:v", "ffv1", "-pix_fmt", "bgr0"});
    // Three full-range clips that differ in nothing but their matrix tag, so a different answer
    // for one of them comes from the matrix.
    for (const char* matrix : {"bt709", "smpte170m", "bt2020c"}) {
        makeClip(folder.file(std::string(matrix) + ".mp4"), 2, "64x48", false,
                 {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-colorspace", matrix, "-color_range", "pc"});
    }
    cli::PluginModule plugin(cli::linkedPluginEntryPoints());
    struct Case {
        std::string clip;
        std::string codec;
        std::string pixelFormat;
        std::string trace;
        bool taken;
    };
    const Case cases[] = {
        {"in.mp4", "libx264", "", "", true},
        {"in.mp4", "ffv1", "yuv420p", "", true},
        {"in.mp4", "ffv1", "", "", false},             // bgr0
        {"in.mp4", "libx264", "yuv444p", "", false},   // another format than the source's
        {"in.mp4", "libx264", "", "trace.txt", false}, // the trace tells of full frames
        {"odd.mp4", "libx264", "", "", false},         // no even crop
        {"444.mp4", "libx264", "", "", true},          // kept 4:4:4
        {"444.mp4", "libx264", "yuv420p", "", false},
        {"10bit.mkv", "libx264", "", "", true},        // kept 10-bit 4:2:2
        {"10bit.mkv", "mpeg4", "", "", false},         // an encoder that writes 8-bit 4:2:0 only
        {"rgb.mkv", "libx264", "", "", false},         // not a YUV source
        {"bt709.mp4", "libx264", "", "", true},        // full range too
        {"smpte170m.mp4", "libx264", "", "", true},
        {"bt2020c.mp4", "libx264", "", "", false},     // constant luminance: no crop conversion
    };
    for (const Case& c : cases) {
        // The position is even and fits each of the clips, so where a case is refused, the placing
        // of the logo is not the cause.
        cli::RenderJob job = jobFor(folder.file(c.clip), {"--logo", logo, "--x", "20", "--y", "10"});
        job.encoder.codec = c.codec;
        job.encoder.pixelFormat = c.pixelFormat;
        if (!c.trace.empty()) job.filter.traceFile = folder.file(c.trace);
        // Only the plan is asked for and no frame is filtered, so clips of two frames are enough.
        EXPECT_EQ(cli::planRectangleOnly(plugin, job, probe(folder.file(c.clip))).has_value(), c.taken)
            << c.clip << " " << c.codec << " " << c.pixelFormat << " " << c.trace;
    }
}

// Every whole frame and crop a decoder hands over, one after the other.
std::string decodedFramesAndCrops(cli::FrameDecoder& decoder, const cli::RectangleOnly& plan,
                                  const cli::VideoFacts& facts) {
    // The buffers must have exactly the sizes the decoder delivers: a whole frame in the plan's
    // YUV format, and the crop as BGRA with four bytes a pixel.
    std::vector<uint8_t> yuv(cli::yuvFrameBytes(plan.yuv, facts.width, facts.height));
    std::vector<uint32_t> crop(static_cast<std::size_t>(plan.crop.width * plan.crop.height));
    std::string bytes;
    while (decoder.next(yuv.data())) {
        if (!decoder.nextCrop(crop.data())) throw std::runtime_error("a frame without its crop");
        // Frame and crop go in alternately, so a crop handed over with the wrong frame changes the
        // string, not only one with wrong pixels.
        bytes.append(reinterpret_cast<const char*>(yuv.data()), yuv.size());
        bytes.append(reinterpret_cast<const char*>(crop.data()), crop.size() * 4);
    }
    // Called once next has reported the end, so that the decoder's run is closed before the bytes
    // count as complete.
    decoder.finish();
    return bytes;
}

// The decoder started before the probe, which learns its graph afterwards,
// hands over the same frames and crops as one started with it; one dropped
// unused is ended without a graph.
TEST(RectangleOnlyRun, TheDecoderStartedBeforeTheProbeGivesTheSameFrames) {
    SKIP_WITHOUT_FFMPEG();
    TempFolder folder;
    const std::string logo = writeLogoSet(folder);
    makeClip(folder.file("in.mp4"), 6);
    makeClip(folder.file("10bit.mkv"), 6, "64x48", false, {"-c:v", "libx264", "-pix_fmt", "yuv422p10le"});
    const cli::FfmpegTools tools = cli::findFfmpegTools();
    cli::PluginModule plugin(cli::linkedPluginEntryPoints());
    for (const char* clip : {"in.mp4", "10bit.mkv"}) {
        const cli::RenderJob job = jobFor(folder.file(clip), {"--logo", logo, "--x", "31", "--y", "17"});
        // Started before the facts are known, so it gets no crop and no format here. The thread
        // count is the one that goes into the options later.
        cli::WaitingDecoder waiting(tools, job.input, 2);
        const cli::VideoFacts facts = probe(job.input);
        const std::optional<cli::RectangleOnly> plan = cli::planRectangleOnly(plugin, job, facts);
        ASSERT_TRUE(plan.has_value()) << clip;
        cli::DecodeOptions options;
        options.crop = plan->crop;
        options.yuv = plan->yuv;
        options.threads = 2;
        // The waiting decoder is moved into the FrameDecoder, which takes it over together with
        // the crop and format. It must not be used again afterwards.
        cli::FrameDecoder early(std::move(waiting), job.input, facts, options);
        cli::FrameDecoder late(tools, job.input, facts, options);
        // The late decoder is read to its end first, while the early one waits with its output
        // unread. They are separate runs, so the order of reading must not matter.
        const std::string expected = decodedFramesAndCrops(late, *plan, facts);
        // For in.mp4 the crop is 18 x 14, so a frame and its crop are 4608 + 1008 = 5616 bytes and
        // six pairs are 33696. This keeps two empty results from passing as equal.
        EXPECT_EQ(expected.size(),
                  6 * (cli::yuvFrameBytes(plan->yuv, 64, 48) + static_cast<std::size_t>(plan->crop.width * plan->crop.height) * 4));
        EXPECT_TRUE(decodedFramesAndCrops(early, *plan, facts) == expected) << clip;
    }
    { cli::WaitingDecoder unused(tools, folder.file("in.mp4"), 0); }
}

TEST(RectangleOnlyRun, TheDecoderIsStartedEarlyOnlyWhereTheRectanglePathCanRun) {
    struct Case {
        std::string codec;
        std::string pixelFormat;
        std::string trace;
        bool early;
    };
    // An answer of true commits to nothing: planRectangleOnly still decides once the probe is in.
    // An answer of false rules the path out from the options alone.
    const Case cases[] = {
        {"libx264", "", "", true},          // keeps the source's format
        {"ffv1", "", "", false},            // always bgr0
        {"ffv1", "yuv420p", "", true},
        {"libx264rgb", "", "", false},
        {"mpeg4", "", "", true},            // yuv420p, a source's own format
        {"libx264", "nv12", "", false},     // a layout the crop cannot be pasted into
        {"libx264", "yuv422p10le", "", true},
        {"someencoder", "", "", true},      // unknown: the probe decides
        {"libx264", "", "trace.txt", false},
    };
    for (const Case& c : cases) {
        // The job has no input and no logo, so the answer can come only from the codec, the pixel
        // format and the trace file set here.
        cli::RenderJob job;
        job.encoder.codec = c.codec;
        job.encoder.pixelFormat = c.pixelFormat;
        job.filter.traceFile = c.trace;
        EXPECT_EQ(cli::mayRunRectangleOnly(job), c.early) << c.codec << " " << c.pixelFormat << " " << c.trace;
    }
}

// The frames as raw yuv420p bytes, as decoded.
std::string decodeYuv(const std::string& path) {
    // With passthrough ffmpeg neither repeats nor drops frames to even out the rate, so frame n
    // starts at n times the frame size. Without it, a comparison by offset could match different
    // frames.
    const CommandResult result = runProgram({"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-i",
                                             "file:" + path, "-map", "0:v:0", "-fps_mode", "passthrough", "-f", "rawvideo",
                                             "-pix_fmt", "yuv420p", "pipe:1"});
    if (result.status != 0) throw std::runtime_error("ffmpeg could not decode " + path + ": " + result.err);
    return result.out;
}

// A lossless yuv420p output holds the decoded frames outside the crop and the
// full-frame path's filtered rectangle, converted, inside it.
// Outside the instances' rectangles (widened to even edges) the output is
// the decoder's picture, sample for sample; inside, the full-frame run's
// rectangle converted once. With two logos in opposite corners, the picture
// between them stays untouched too.
TEST(RectangleOnlyRun, LosslessOutputIsTheSourceWithTheFilteredRectanglesPasted) {
    SKIP_WITHOUT_FFMPEG();
    TempFolder folder;
    const std::string logo = writeLogoSet(folder);
    // The names carry the positions 1, 3 and 45, 33, and the digit before .bmp selects which of
    // the two logo pictures is copied.
    for (const char* name : {"a_x_1_y_3_0.bmp", "a_x_1_y_3_2.bmp", "b_x_45_y_33_0.bmp", "b_x_45_y_33_2.bmp"}) {
        const std::string from = folder.file(std::string("logo") + name[std::strlen(name) - 5] + ".bmp");
        const std::string bytes = readFile(from);
        writeFile(folder.file(name), std::vector<uint8_t>(bytes.begin(), bytes.end()));
    }
    makeClip(folder.file("in.mp4"), 10, "64x48", true);
    // The raw run below needs the frames as BGRA. Run on whole raw frames, it stands for the
    // full-frame path.
    const std::string decoded = decodeFrames(folder.file("in.mp4"));
    writeFile(folder.file("in.bgra"), std::vector<uint8_t>(decoded.begin(), decoded.end()));
    // The second logo only on frames 4 to 6: elsewhere its rectangle is the decoder's too.
    std::string script;
    for (const std::vector<std::string>& instance :
         {std::vector<std::string>{"config", "--logo", folder.file("a_x_1_y_3_0.bmp"), "--alpha", "100"},
          std::vector<std::string>{"config", "--logo", folder.file("b_x_45_y_33_0.bmp"), "--start", "4", "--end", "6"}}) {
        // The config command prints an instance's settings as one line, which is put into the
        // script as a call on that instance.
        const CommandResult line = runVanisk(instance);
        ASSERT_EQ(line.status, 0) << line.err;
        // The last character of the line, its newline, is cut so that the semicolon follows
        // directly. The index is worked out before the text is appended: 0 while the script is
        // still empty, then 1. This fits a script of two instances.
        script += "VirtualDub.video.filters.Add(\"Vanisk (0.5)\");\nVirtualDub.video.filters.instance[" +
                  std::to_string(script.empty() ? 0 : 1) + "]." + line.out.substr(0, line.out.size() - 1) + ";\n";
    }
    writeFile(folder.file("job.vcf"), std::vector<uint8_t>(script.begin(), script.end()));
    // The frames in which a crop is pasted, both ends included. The defaults cover all ten frames
    // of the clip.
    struct Paste {
        CropRectangle crop;
        std::size_t firstFrame = 0;
        std::size_t lastFrame = 9;
    };
    struct Case {
        std::vector<std::string> settings;
        std::vector<Paste> pastes;
    };
    // Odd corners again widen to even edges: 1, 3 becomes 0, 2 and 45, 33 becomes 44, 32, each 18
    // x 14. The script's second logo counts on frames 4 to 6 alone.
    const Case cases[] = {
        {{"--logo", logo, "--x", "31", "--y", "17", "--alpha", "100"}, {{{30, 16, 18, 14}}}},
        {{"--logo", folder.file("a_x_1_y_3_0.bmp"), "--logo", folder.file("b_x_45_y_33_0.bmp"), "--alpha", "100"},
         {{{0, 2, 18, 14}}, {{44, 32, 18, 14}}}},
        {{"--script", folder.file("job.vcf")}, {{{0, 2, 18, 14}}, {{44, 32, 18, 14}, 4, 6}}},
    };
    for (const Case& c : cases) {
        // Both runs take the same seed and settings, so the raw result can stand for what the
        // video run should have pasted.
        std::vector<std::string> raw{"run", "--seed", "7"};
        raw.insert(raw.end(), c.settings.begin(), c.settings.end());
        raw.insert(raw.end(), {"--raw", "64x48", "-y", folder.file("in.bgra"), folder.file("out.bgra")});
        ASSERT_EQ(runVanisk(raw).status, 0);
        // FFV1 with yuv420p is lossless and keeps the source's format, which are the conditions
        // for taking the rectangle path and for comparing exact samples.
        std::vector<std::string> video{"run", "--seed", "7"};
        video.insert(video.end(), c.settings.begin(), c.settings.end());
        video.insert(video.end(),
                     {"--codec", "ffv1", "--pix-fmt", "yuv420p", "-y", folder.file("in.mp4"), folder.file("out.mkv")});
        const CommandResult result = runVanisk(video);
        ASSERT_EQ(result.status, 0) << result.err;

        const cli::VideoFacts in = probe(folder.file("in.mp4"));
        const cli::VideoFacts out = probe(folder.file("out.mkv"));
        EXPECT_EQ(countFrames(folder.file("out.mkv")), 10);
        EXPECT_EQ(out.pixelFormat, "yuv420p");
        EXPECT_NEAR(out.duration, in.duration, 0.002);
        // The clip's other stream has to be carried over next to the filtered video.
        ASSERT_EQ(out.otherStreams.size(), 1u);

        // The expected video starts as the decoder's own picture, and the loop below pastes the
        // filtered rectangles over it. Whatever is not pasted must therefore equal the source.
        std::string expected = decodeYuv(folder.file("in.mp4"));
        const std::string filtered = readFile(folder.file("out.bgra"));
        const std::size_t yuvBytes = cli::yuv420FrameBytes(64, 48);
        ASSERT_EQ(expected.size(), 10 * yuvBytes);
        ASSERT_EQ(filtered.size(), 10u * 64 * 48 * 4);
        // The crops of one case do not overlap, so the order in which they are pasted does not
        // matter.
        for (const Paste& paste : c.pastes) {
            const CropRectangle& crop = paste.crop;
            std::vector<uint32_t> rectangle(static_cast<std::size_t>(crop.width * crop.height));
            for (std::size_t frame = paste.firstFrame; frame <= paste.lastFrame; ++frame) {
                // A raw frame is 64 x 48 x 4 = 12288 bytes, so frame 4 starts at byte 49152.
                const auto* pixels = reinterpret_cast<const uint32_t*>(filtered.data() + frame * 64 * 48 * 4);
                for (int row = 0; row < crop.height; ++row) {
                    // Packs the rows together without gaps, as the paste reads the crop row after
                    // row at the crop's own width.
                    std::memcpy(rectangle.data() + row * crop.width, pixels + (crop.y + row) * 64 + crop.x,
                                static_cast<std::size_t>(crop.width) * 4);
                }
                // Uses the same conversion as the program, so the comparison can ask for equal
                // samples. How close that conversion comes to ffmpeg's is tested on its own
                // further up.
                cli::pasteBgraIntoYuv(rectangle.data(), crop, *cli::yuvFormatFor("yuv420p", "", ""),
                                      reinterpret_cast<uint8_t*>(expected.data() + frame * yuvBytes), 64, 48);
            }
        }
        const std::string got = decodeYuv(folder.file("out.mkv"));
        ASSERT_EQ(got.size(), expected.size());
        // The string's size is no valid position, so as a start value it means that no difference
        // has been found yet.
        std::size_t differing = 0, first = got.size();
        for (std::size_t at = 0; at < got.size() && at < expected.size(); ++at) {
            if (got[at] != expected[at]) {
                if (first == got.size()) first = at;
                ++differing;
            }
        }
        EXPECT_EQ(differing, 0u) << c.settings[1] << ": first at frame " << first / yuvBytes << " byte "
                                 << first % yuvBytes;
        // If the filter changed nothing, the expected video would be the source and the check
        // above would pass, so the output has to differ from the source.
        EXPECT_NE(decodeYuv(folder.file("in.mp4")), got);
    }
}

// Frames larger than a pipe holds, and a crop larger than ffmpeg's write
// buffer, under a watchdog: the decoder writes its two outputs in no fixed
// order, so each is read on its own; a run that waited on one while ffmpeg
// blocked on the other would never end.
TEST(RectangleOnlyRun, LargeFramesAndALargeCropFlowThrough) {
    SKIP_WITHOUT_FFMPEG();
    TempFolder folder;
    // A black picture of 160 x 96 with a grey field of 144 x 80, and a mask that is white over the
    // same field. As BGRA, 160 x 96 pixels are 61440 bytes, while a 1280 x 720 frame in yuv420p is
    // 1382400.
    Picture black(160, 96, 0);
    Picture mask(160, 96, 0);
    for (int row = 8; row < 88; ++row) {
        for (int column = 8; column < 152; ++column) {
            black.at(row, column) = 0x505050;
            mask.at(row, column) = 0xffffff;
        }
    }
    writeBmp(folder.file("big0.bmp"), black);
    writeBmp(folder.file("big2.bmp"), mask);
    makeClip(folder.file("in.mp4"), 12, "1280x720", false, {"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"});
    // Started without waiting, so that the test itself can put a limit on the run. The messages go
    // to a file because there is no CommandResult to hold them.
    const pid_t child = startVanisk({"run", "--quiet", "--logo", folder.file("big0.bmp"), "--x", "1000", "--y", "40",
                                     "--preset", "ultrafast", folder.file("in.mp4"), folder.file("out.mp4")},
                                    folder.file("err.txt"));
    ASSERT_GT(child, 0);
    const int status = waitWithin(child, 60);
    // Tells a run that hung from one that ended with an error, which the next check reports with
    // its messages.
    ASSERT_NE(status, -1) << "the run did not end";
    // The exit status may be read only after WIFEXITED has shown that the process ended by itself
    // and not through a signal.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << readFile(folder.file("err.txt"));
    // A run that stopped early could still have ended with status 0, so the frames are counted
    // too.
    EXPECT_EQ(countFrames(folder.file("out.mp4")), 12);
}

}  // namespace
}  // namespace vanisk::test
