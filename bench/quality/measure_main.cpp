// vanisk-quality-measure: the exact parts of the quality benchmark.
//
//   kinds                                        the logo kinds: name, text, font size, description
//   logo KIND --frame WxH --out DIR [--text FILE --text-size WxH]
//        the logo of KIND on such frames: DIR/logo.bin (its exact description),
//        DIR/perfect/KIND_x_X_y_Y_{0,1,2}.bmp (and DIR/perfect-keyed/ when black
//        keys leave logo pixels uncorrected), DIR/removelogo-mask.pgm and
//        DIR/geometry.sh; FILE holds the kind's text rendered white on black
//        as raw RGB24 of the given size; --corner top-left|top-right|bottom-left|
//        bottom-right puts it in another corner than the kind's own
//   burn --logo DIR/logo.bin [--frames A-B,C-]   BGRA frames on stdin, with the logo (on the frames
//        of those ranges only, counted from 0, ends included), to stdout
//   score --logo DIR/logo.bin --clean FILE --frame WxH --at X,Y [--keep FILE] [--subset A-B,C-D]
//        BGRA frames on stdin against FILE, the clean clip's rectangle frames;
//        --keep writes the scored rectangle's frames; --subset scores those
//        frames apart as well ("none": no frames)
//   camera-motion --logo DIR/logo.bin [--step K --margin M --radius R --least L]
//        the frames of the clean clip (BGRA on stdin, the logo's frame size)
//        where the picture around the logo shifts by L pixels or more over K
//        frames, as ranges for --subset, then how many
//   borrow-bound --logo DIR/logo.bin --filtered FILE --keep FILE [--with FILE --reach R --margin M
//        --growth G --agreement A --broadcast FILE --keep-aligned FILE --sources K]
//        the clean clip (BGRA on stdin, the logo's frame size) against the filter's rectangle frames
//        in FILE: the mean part of the masked pixels whose place is in view within R frames, by the
//        alignment alone and with the colour agreeing, and (--with: the borrower's rectangle frames)
//        the part the borrower changed; --keep writes the filter's frames with the in-view pixels
//        clean, to score; with --broadcast (the filter's input, whole BGRA frames), --keep-aligned
//        writes them with those pixels the median of K of its frames where the clean alignment puts them
//   check-set --logo DIR/logo.bin --set PATH     a set made by extraction against the truth
//   compare --frame WxH FILE FILE                how many frames of two raw BGRA files differ, and
//        the first and last of them
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

#include "area_score.h"
#include "borrow_bound.h"
#include "camera_motion.h"
#include "logo_files.h"
#include "logo_kinds.h"
#include "raw_frames.h"
#include "set_check.h"

namespace vq = vanisk::quality;

namespace {

struct Size {
    int32_t width = 0;
    int32_t height = 0;
};

// Options as --name VALUE pairs after the command (and its one word, if any).
std::map<std::string, std::string> readOptions(int argc, char** argv, int first) {
    std::map<std::string, std::string> options;
    for (int i = first; i < argc; i += 2) {
        const std::string name = argv[i];
        if (name.rfind("--", 0) != 0 || i + 1 >= argc) throw std::runtime_error(name + ": expected --name VALUE");
        options[name.substr(2)] = argv[i + 1];
    }
    return options;
}

std::string required(const std::map<std::string, std::string>& options, const std::string& name) {
    const auto found = options.find(name);
    if (found == options.end()) throw std::runtime_error("--" + name + " is missing");
    return found->second;
}

Size parsePair(const std::string& text, char separator, const std::string& option) {
    const auto at = text.find(separator);
    char* end = nullptr;
    Size size;
    if (at != std::string::npos) {
        size.width = static_cast<int32_t>(std::strtol(text.c_str(), &end, 10));
        if (end == text.c_str() + at) {
            size.height = static_cast<int32_t>(std::strtol(text.c_str() + at + 1, &end, 10));
            if (*end == '\0' && size.width >= 0 && size.height >= 0) return size;
        }
    }
    throw std::runtime_error("--" + option + " " + text + ": expected two numbers separated by '" + separator + "'");
}

vq::Coverage readTextCoverage(const std::string& path, Size size) {
    std::size_t frames = 0;
    const std::vector<uint8_t> bytes = vq::readFramesFile(path, static_cast<std::size_t>(size.width) * size.height * 3, frames);
    vq::Coverage coverage{size.width, size.height, {}};
    for (std::size_t i = 0; i < static_cast<std::size_t>(size.width) * size.height; ++i) {
        coverage.values.push_back(bytes[i * 3] / 255.0);  // red of white text on black
    }
    return coverage;
}

// "A-B,C-" as inclusive frame ranges; an open end runs to the clip's end.
std::vector<std::pair<std::size_t, std::size_t>> parseFrameRanges(const std::string& text,
                                                                  const std::string& option = "frames") {
    std::vector<std::pair<std::size_t, std::size_t>> ranges;
    std::size_t at = 0;
    while (at <= text.size()) {
        const std::size_t comma = std::min(text.find(',', at), text.size());
        const std::string range = text.substr(at, comma - at);
        const std::size_t dash = range.find('-');
        char* end = nullptr;
        bool good = dash != std::string::npos && dash > 0;
        std::pair<std::size_t, std::size_t> parsed{0, static_cast<std::size_t>(-1)};
        if (good) {
            parsed.first = std::strtoull(range.c_str(), &end, 10);
            good = end == range.c_str() + dash;
        }
        if (good && dash + 1 < range.size()) {
            parsed.second = std::strtoull(range.c_str() + dash + 1, &end, 10);
            good = *end == '\0' && parsed.second >= parsed.first;
        }
        if (!good) throw std::runtime_error("--" + option + " " + text + ": expected ranges such as 0-99,200-");
        ranges.push_back(parsed);
        at = comma + 1;
    }
    return ranges;
}

vq::Corner parseCorner(const std::string& text) {
    if (text == "top-left") return vq::Corner::TopLeft;
    if (text == "top-right") return vq::Corner::TopRight;
    if (text == "bottom-left") return vq::Corner::BottomLeft;
    if (text == "bottom-right") return vq::Corner::BottomRight;
    throw std::runtime_error("--corner " + text + ": expected top-left, top-right, bottom-left or bottom-right");
}

int commandKinds() {
    for (const vq::LogoKind& kind : vq::logoKinds()) std::printf("%s|%s|%d|%s\n", kind.name, kind.text, kind.fontSize, kind.description);
    return 0;
}

int commandLogo(int argc, char** argv) {
    if (argc < 3) throw std::runtime_error("logo: the kind is missing");
    const vq::LogoKind* known = vq::findLogoKind(argv[2]);
    if (known == nullptr) throw std::runtime_error(std::string("logo: unknown kind ") + argv[2]);
    const auto options = readOptions(argc, argv, 3);
    vq::LogoKind placed = *known;
    if (options.count("corner") != 0) placed.corner = parseCorner(options.at("corner"));
    const vq::LogoKind* kind = &placed;
    const Size frame = parsePair(required(options, "frame"), 'x', "frame");
    const std::string out = required(options, "out");
    vq::Coverage text;
    if (kind->text[0] != '\0') {
        text = readTextCoverage(required(options, "text"), parsePair(required(options, "text-size"), 'x', "text-size"));
    }
    const vq::BurntLogo logo = vq::makeLogo(*kind, text, frame.width, frame.height);
    ::mkdir(out.c_str(), 0777);
    ::mkdir((out + "/perfect").c_str(), 0777);
    vq::writeLogoDescription(logo, out + "/logo.bin");
    const std::string set = vq::writePerfectSet(logo, out + "/perfect", kind->name);
    // Where black keys leave logo pixels uncorrected, a second perfect set
    // with keys off the logo shows what the correction could do there.
    std::string keyedSet;
    if (vq::uncorrectedPixels(logo, vq::SetKeys{}) > 0) {
        ::mkdir((out + "/perfect-keyed").c_str(), 0777);
        keyedSet = vq::writePerfectSet(logo, out + "/perfect-keyed", kind->name, vq::keysOffTheLogo(logo));
    }
    vq::writeFrameMask(logo, out + "/removelogo-mask.pgm");
    vq::writeGeometry(logo, set, keyedSet, out + "/geometry.sh");
    return 0;
}

int commandBurn(int argc, char** argv) {
    const auto options = readOptions(argc, argv, 2);
    const vq::BurntLogo logo = vq::readLogoDescription(required(options, "logo"));
    const auto ranges = options.count("frames") != 0 ? parseFrameRanges(options.at("frames"))
                                                      : std::vector<std::pair<std::size_t, std::size_t>>{{0, static_cast<std::size_t>(-1)}};
    std::vector<uint8_t> frame(static_cast<std::size_t>(logo.frameWidth) * logo.frameHeight * 4);
    for (std::size_t number = 0; vq::readFrame(stdin, frame, "standard input"); ++number) {
        for (const auto& range : ranges) {
            if (number >= range.first && number <= range.second) {
                vq::burnIn(logo, frame.data());
                break;
            }
        }
        vq::writeFrame(stdout, frame);
    }
    if (std::fflush(stdout) != 0) throw std::runtime_error("standard output: write failed");
    return 0;
}

int commandScore(int argc, char** argv) {
    const auto options = readOptions(argc, argv, 2);
    const vq::BurntLogo logo = vq::readLogoDescription(required(options, "logo"));
    const Size frame = parsePair(required(options, "frame"), 'x', "frame");
    const Size at = parsePair(required(options, "at"), ',', "at");
    std::size_t frames = 0;
    const std::vector<uint8_t> clean = vq::readFramesFile(
        required(options, "clean"), static_cast<std::size_t>(logo.rectangle.width) * logo.rectangle.height * 4, frames);
    std::FILE* keep = nullptr;
    const auto keepPath = options.find("keep");
    if (keepPath != options.end()) {
        keep = std::fopen(keepPath->second.c_str(), "wb");
        if (keep == nullptr) throw std::runtime_error(keepPath->second + ": cannot create");
    }
    vq::FrameRanges subset;
    const auto subsetText = options.find("subset");
    if (subsetText != options.end() && subsetText->second != "none") subset = parseFrameRanges(subsetText->second, "subset");
    const vq::AreaScore score = vq::scoreStream(stdin, "standard input", frame.width, frame.height, at.width, at.height,
                                                logo.rectangle, clean, keep, subset);
    if (keep != nullptr && std::fclose(keep) != 0) throw std::runtime_error(keepPath->second + ": write failed");
    std::printf("psnr %.3f flicker %.3f frames %zu", score.psnr, score.flicker, score.frames);
    if (subsetText != options.end())
        std::printf(" subset-psnr %.3f subset-flicker %.3f subset-frames %zu", score.subsetPsnr, score.subsetFlicker,
                    score.subsetFrames);
    std::printf("\n");
    return 0;
}

int optionOr(const std::map<std::string, std::string>& options, const std::string& name, int fallback) {
    const auto found = options.find(name);
    if (found == options.end()) return fallback;
    char* end = nullptr;
    const long value = std::strtol(found->second.c_str(), &end, 10);
    if (end == found->second.c_str() || *end != '\0' || value < 0 || value > 4096)
        throw std::runtime_error("--" + name + " " + found->second + ": expected a number of 0 to 4096");
    return static_cast<int>(value);
}

int commandCameraMotion(int argc, char** argv) {
    const auto options = readOptions(argc, argv, 2);
    const vq::BurntLogo logo = vq::readLogoDescription(required(options, "logo"));
    vq::CameraMotionSettings settings;
    settings.step = optionOr(options, "step", settings.step);
    settings.margin = optionOr(options, "margin", settings.margin);
    settings.radius = optionOr(options, "radius", settings.radius);
    settings.least = optionOr(options, "least", settings.least);
    const std::vector<bool> moves = vq::framesWhereCameraMoves(stdin, "standard input", logo.frameWidth,
                                                               logo.frameHeight, logo.rectangle, settings);
    std::printf("%s %zu\n", vq::frameRangesText(moves).c_str(),
                static_cast<std::size_t>(std::count(moves.begin(), moves.end(), true)));
    return 0;
}

int commandBorrowBound(int argc, char** argv) {
    const auto options = readOptions(argc, argv, 2);
    const vq::BurntLogo logo = vq::readLogoDescription(required(options, "logo"));
    vq::BorrowBoundSettings settings;
    settings.reach = optionOr(options, "reach", settings.reach);
    settings.margin = optionOr(options, "margin", settings.margin);
    settings.growth = optionOr(options, "growth", settings.growth);
    settings.agreement = optionOr(options, "agreement", settings.agreement);
    const std::size_t rectBytes = static_cast<std::size_t>(logo.rectangle.width) * logo.rectangle.height * 4;
    std::size_t frames = 0;
    const std::vector<uint8_t> filtered = vq::readFramesFile(required(options, "filtered"), rectBytes, frames);
    settings.sources = optionOr(options, "sources", settings.sources);
    if (settings.sources < 1 || settings.sources > 8) throw std::runtime_error("--sources: expected 1 to 8");
    std::vector<uint8_t> broadcast;
    const auto broadcastPath = options.find("broadcast");
    if (broadcastPath != options.end()) {
        std::size_t broadcastFrames = 0;
        broadcast = vq::readFramesFile(broadcastPath->second,
                                       static_cast<std::size_t>(logo.frameWidth) * logo.frameHeight * 4, broadcastFrames);
    }
    const vq::BorrowBound bound = vq::borrowBound(stdin, "standard input", logo, filtered, broadcast, settings);
    vq::writeFile(required(options, "keep"), bound.ideal);
    if (broadcastPath != options.end()) vq::writeFile(required(options, "keep-aligned"), bound.alignedOnly);
    const auto mean = [](const std::vector<double>& values) {
        double sum = 0;
        for (double value : values) sum += value;
        return values.empty() ? 0.0 : sum / static_cast<double>(values.size());
    };
    std::printf("in-view %.4f geometric %.4f", mean(bound.inView), mean(bound.geometric));
    const auto with = options.find("with");
    if (with != options.end()) {
        std::size_t withFrames = 0;
        const std::vector<uint8_t> borrowed = vq::readFramesFile(with->second, rectBytes, withFrames);
        if (withFrames != frames) throw std::runtime_error(with->second + ": not as many frames as --filtered");
        std::size_t changed = 0, masked = 0;
        for (std::size_t f = 0; f < frames; ++f) {
            for (std::size_t i = 0; i < logo.mask.size(); ++i) {
                if (!logo.mask[i]) continue;
                ++masked;
                const std::size_t at = f * rectBytes + 4 * i;
                changed += borrowed[at] != filtered[at] || borrowed[at + 1] != filtered[at + 1] ||
                           borrowed[at + 2] != filtered[at + 2];
            }
        }
        std::printf(" borrowed %.4f", masked > 0 ? static_cast<double>(changed) / static_cast<double>(masked) : 0.0);
    }
    std::printf(" pairs %d aligned %d\n", bound.pairs, bound.alignedPairs);
    return 0;
}

int commandCheckSet(int argc, char** argv) {
    const auto options = readOptions(argc, argv, 2);
    const vq::BurntLogo logo = vq::readLogoDescription(required(options, "logo"));
    const vq::SetCheck check = vq::checkSet(logo, required(options, "set"));
    const vq::Rectangle& r = check.rectangle;
    const vq::Rectangle& t = logo.rectangle;
    std::printf("rectangle %d,%d,%d,%d true %d,%d,%d,%d holds-box %s\n", r.x, r.y, r.width, r.height, t.x, t.y, t.width,
                t.height, check.holdsBox ? "yes" : "no");
    if (check.hasOpacity) {
        std::printf("alpha-error %.4f\n", check.alphaError);
        std::printf("opacity-error-parts beside %.4f edge %.4f inside %.4f\n", check.alphaErrorBeside,
                    check.alphaErrorEdge, check.alphaErrorInside);
    }
    else std::printf("alpha-error n/a\n");
    std::printf("mask-coverage %.4f extra-masked %.4f\n", check.maskCoverage, check.extraMasked);
    return 0;
}

int commandCompare(int argc, char** argv) {
    if (argc != 6 || std::string(argv[2]) != "--frame") throw std::runtime_error("compare: expected --frame WxH FILE FILE");
    const Size frame = parsePair(argv[3], 'x', "frame");
    const std::size_t frameBytes = static_cast<std::size_t>(frame.width) * frame.height * 4;
    if (frameBytes == 0) throw std::runtime_error("compare: --frame must not be empty");
    std::size_t framesA = 0;
    std::size_t framesB = 0;
    const std::vector<uint8_t> a = vq::readFramesFile(argv[4], frameBytes, framesA);
    const std::vector<uint8_t> b = vq::readFramesFile(argv[5], frameBytes, framesB);
    if (framesA != framesB) {
        throw std::runtime_error(std::string("compare: ") + argv[4] + " has " + std::to_string(framesA) + " frames, " +
                                 argv[5] + " " + std::to_string(framesB));
    }
    std::size_t changed = 0;
    std::size_t first = 0;
    std::size_t last = 0;
    for (std::size_t f = 0; f < framesA; ++f) {
        if (!std::equal(a.begin() + f * frameBytes, a.begin() + (f + 1) * frameBytes, b.begin() + f * frameBytes)) {
            if (changed++ == 0) first = f;
            last = f;
        }
    }
    if (changed == 0) std::printf("frames %zu changed 0\n", framesA);
    else std::printf("frames %zu changed %zu first %zu last %zu\n", framesA, changed, first, last);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        const std::string command = argc > 1 ? argv[1] : "";
        if (command == "kinds") return commandKinds();
        if (command == "logo") return commandLogo(argc, argv);
        if (command == "burn") return commandBurn(argc, argv);
        if (command == "score") return commandScore(argc, argv);
        if (command == "check-set") return commandCheckSet(argc, argv);
        if (command == "compare") return commandCompare(argc, argv);
        if (command == "camera-motion") return commandCameraMotion(argc, argv);
        if (command == "borrow-bound") return commandBorrowBound(argc, argv);
        throw std::runtime_error("expected a command: kinds, logo, burn, score, check-set, compare, camera-motion or borrow-bound");
    } catch (const std::exception& error) {
        std::fprintf(stderr, "vanisk-quality-measure: %s\n", error.what());
        return 1;
    }
}
