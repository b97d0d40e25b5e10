// vanisk-quality-measure: the exact parts of the quality benchmark.
//
//   kinds                                        the logo kinds: name, text, font size, description
//   logo KIND --frame WxH --out DIR [--text FILE --text-size WxH]
//        the logo of KIND on such frames: DIR/logo.bin (its exact description),
//        DIR/perfect/KIND_x_X_y_Y_{0,1,2}.bmp (and DIR/perfect-keyed/ when black
//        keys leave logo pixels uncorrected), DIR/removelogo-mask.pgm and
//        DIR/geometry.sh; FILE holds the kind's text rendered white on black
//        as raw RGB24 of the given size
//   burn --logo DIR/logo.bin                     BGRA frames on stdin, with the logo, to stdout
//   score --logo DIR/logo.bin --clean FILE --frame WxH --at X,Y [--keep FILE]
//        BGRA frames on stdin against FILE, the clean clip's rectangle frames;
//        --keep writes the scored rectangle's frames
//   check-set --logo DIR/logo.bin --set PATH     a set made by extraction against the truth
#include <cstdio>
#include <cstdlib>
#include <map>
#include <stdexcept>
#include <string>
#include <sys/stat.h>

#include "area_score.h"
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

int commandKinds() {
    for (const vq::LogoKind& kind : vq::logoKinds()) std::printf("%s|%s|%d|%s\n", kind.name, kind.text, kind.fontSize, kind.description);
    return 0;
}

int commandLogo(int argc, char** argv) {
    if (argc < 3) throw std::runtime_error("logo: the kind is missing");
    const vq::LogoKind* kind = vq::findLogoKind(argv[2]);
    if (kind == nullptr) throw std::runtime_error(std::string("logo: unknown kind ") + argv[2]);
    const auto options = readOptions(argc, argv, 3);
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
    std::vector<uint8_t> frame(static_cast<std::size_t>(logo.frameWidth) * logo.frameHeight * 4);
    while (vq::readFrame(stdin, frame, "standard input")) {
        vq::burnIn(logo, frame.data());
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
    const vq::AreaScore score = vq::scoreStream(stdin, "standard input", frame.width, frame.height, at.width, at.height,
                                                logo.rectangle, clean, keep);
    if (keep != nullptr && std::fclose(keep) != 0) throw std::runtime_error(keepPath->second + ": write failed");
    std::printf("psnr %.3f flicker %.3f frames %zu\n", score.psnr, score.flicker, score.frames);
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
    if (check.hasOpacity) std::printf("alpha-error %.4f\n", check.alphaError);
    else std::printf("alpha-error n/a\n");
    std::printf("mask-coverage %.4f extra-masked %.4f\n", check.maskCoverage, check.extraMasked);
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
        throw std::runtime_error("expected a command: kinds, logo, burn, score or check-set");
    } catch (const std::exception& error) {
        std::fprintf(stderr, "vanisk-quality-measure: %s\n", error.what());
        return 1;
    }
}
