// Bad input, row by row, through the vanisk executable: every row gives the
// exit status and what the one line on stderr must say. A few rows are good
// input that only changes what the filter derives; they give what stdout
// must hold instead. In the expected texts {dir} stands for the row's folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace vanisk::test {
namespace {

// One case of the table. The test calls setUp in a fresh folder, runs the executable with the
// arguments it returns, and compares the three results. The members are filled by position in
// kRows, so a new one belongs at the end with a default value, as copyExecutable has.
struct Row {
    const char* name;
    // Writes the row's files into the folder and returns the arguments.
    std::function<std::vector<std::string>(const TempFolder&)> setUp;
    // In the table 2 goes with a command line or Config line that is refused as written, 1 with a
    // failure in the bitmap set, the filter's start or the clip, and 0 with the rows that expect
    // an empty stderr.
    int status;
    // May hold {dir}. Being empty also switches the test to its other branch, which demands that
    // stderr is empty, so a failing row must put some text here.
    std::string err;  // substring of the stderr line; empty for a row that succeeds
    // Compared for failing rows too: the two rows whose start fails expect "start: failed" here
    // beside their stderr text.
    std::string out;  // substring of stdout; may be empty
    bool copyExecutable = false;  // run a copy in the folder, beside plugins/vanisk/Vanisk.ini
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in Row's namespace.
// Without it a failure would show the parameter as raw bytes, since Row has no stream operator.
void PrintTo(const Row& row, std::ostream* stream) { *stream << row.name; }

// The logo of every row: 8x6, key black, a grey interior.
Picture logoPicture(uint32_t key = 0x000000, uint32_t inner = 0x404040, int width = 8, int height = 6) {
    Picture picture(width, height, key);
    // Both loops leave out the outermost pixels, so a border one pixel wide keeps the key colour:
    // 8x6 has an interior of 6x4, and the 4x4 picture one of 2x2.
    for (int row = 1; row < height - 1; ++row) {
        for (int column = 1; column < width - 1; ++column) picture.at(row, column) = inner;
    }
    return picture;
}

// The size follows from the format: 8 pixels of 3 bytes make rows of 24, which need no padding to
// a multiple of 4; 6 rows are 144 bytes, and with 54 bytes of headers the file has 198. Several
// expected messages quote that number, so another logo size changes them as well.
std::vector<uint8_t> logoBytes() { return bmpBytes(logoPicture()); }

// Overwrites four bytes from `at` with the value, lowest byte first as BMP headers store it: 5000
// is 0x1388 and becomes 88 13 00 00. The vector comes by value, so kLogo itself stays intact for
// the other rows. The offset is not checked; it must leave four bytes before the end.
std::vector<uint8_t> patched32(std::vector<uint8_t> bytes, std::size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
    return bytes;
}

// The two-byte counterpart, for the signature and the bit depth. 0x4d58 at offset 0 stores 58 4d,
// the letters "XM", so just the first letter of the signature is wrong.
std::vector<uint8_t> patched16(std::vector<uint8_t> bytes, std::size_t at, uint16_t value) {
    bytes[at] = static_cast<uint8_t>(value);
    bytes[at + 1] = static_cast<uint8_t>(value >> 8);
    return bytes;
}

// `vanisk info --logo {dir}/logo0.bmp` over these bytes.
std::function<std::vector<std::string>(const TempFolder&)> infoOn(std::vector<uint8_t> bytes) {
    // The bytes are captured by copy because the lambda runs long after the table was built, when
    // the argument is gone. The file can be written no earlier: the folder exists only while its
    // test runs.
    return [bytes](const TempFolder& folder) {
        writeFile(folder.file("logo0.bmp"), bytes);
        return std::vector<std::string>{"info", "--logo", folder.file("logo0.bmp")};
    };
}

// A good set: logo0.bmp, plus the siblings named.
void writeSet(const TempFolder& folder, const std::string& siblings = "") {
    writeBmp(folder.file("logo0.bmp"), logoPicture());
    // Each character is a selector and becomes the digit in the file name, so "1" adds logo1.bmp.
    // That one gets a light grey interior on white; any other selector gets a black interior on
    // white. An empty string leaves logo0.bmp alone.
    for (char selector : siblings) {
        Picture picture = selector == '1' ? logoPicture(0xffffff, 0xc0c0c0) : logoPicture(0xffffff, 0x000000);
        writeBmp(folder.file(std::string("logo") + selector + ".bmp"), picture);
    }
}

// Writes the good logo and puts --logo behind whatever the row passes, so a row spells out just
// the part it is about. File names given by the row therefore come before this option on the
// command line.
std::vector<std::string> withLogo(const TempFolder& folder, std::vector<std::string> arguments) {
    writeSet(folder);
    arguments.push_back("--logo");
    arguments.push_back(folder.file("logo0.bmp"));
    return arguments;
}

// The line `vanisk config` prints for a new instance of a copy in {dir}.
std::string configLineOfCopy(int32_t x, int32_t thresholds, int32_t blurs) {
    // The {dir} stays in the text until the test replaces it. x is the third integer, thresholds
    // the tenth and blurs the eleventh. Thresholds are three values packed a byte apart: 10, 25
    // and 40 give 655360 + 6400 + 40 = 661800, the number the rows expect when the defaults file
    // changes nothing.
    return "Config(\"{dir}/plugins/Logo.bmp\",0, 0, " + std::to_string(x) + ", 0, 0, 0, 0, 0, 0, " +
           std::to_string(thresholds) + ", " + std::to_string(blurs) + ", 230, 0, 10)\n";
}

// Rows using this must set copyExecutable: the file is written into the row's folder, where only a
// copy of the executable placed in that folder has it beside itself.
std::function<std::vector<std::string>(const TempFolder&)> configWithDefaults(std::string contents) {
    return [contents](const TempFolder& folder) {
        std::filesystem::create_directories(folder.file("plugins/vanisk"));
        // Copying from begin to end keeps zero bytes and other control characters, which the
        // garbage row may contain; a C string would stop at the first zero.
        writeFile(folder.file("plugins/vanisk/Vanisk.ini"), std::vector<uint8_t>(contents.begin(), contents.end()));
        return std::vector<std::string>{"config"};
    };
}

std::function<std::vector<std::string>(const TempFolder&)> configLine(std::string line) {
    // Needs no files, so the folder is ignored. The whole line is one element of the argument
    // list, with its quotes, blanks and backslashes untouched.
    return [line](const TempFolder&) { return std::vector<std::string>{"config", "--config", line}; };
}

// Nothing is escaped here: the path goes between the quotes as given, so that rows can pass broken
// escapes. For a valid line the caller has to double backslashes itself, once for the Config line
// and once more for the C++ literal.
std::string lineWith(const std::string& path, const std::string& integers) {
    return "Config(\"" + path + "\"," + integers + ")";
}
// Fourteen valid integers, which with the path make the fifteen arguments of a complete line. Rows
// that use them unchanged can fail only over the path or over what they append. It must be defined
// above kRows, which reads it during initialisation.
const std::string kIntegers = "1, 2, 0, 0, 0, 0, 0, 0, 0, 661800, 332810, 230, 0, 10";

// A 16x12 frame of four bytes a pixel has 768 bytes, so an input of 868 is one frame and 100 bytes
// over, and an empty input holds no frame at all.
std::function<std::vector<std::string>(const TempFolder&)> rawRun(std::vector<uint8_t> input,
                                                                  std::vector<std::string> options = {}) {
    return [input, options](const TempFolder& folder) {
        writeFile(folder.file("in.raw"), input);
        std::vector<std::string> arguments{"run", "--raw", "16x12"};
        // The options go in before the two file names. With {"--start", "5"} the command becomes
        // run --raw 16x12 --start 5 in.raw out.raw, followed by the --logo that withLogo adds.
        arguments.insert(arguments.end(), options.begin(), options.end());
        arguments.push_back(folder.file("in.raw"));
        // The output is named but not created here. A failing row must leave this path absent,
        // which the test checks under the same name.
        arguments.push_back(folder.file("out.raw"));
        return withLogo(folder, arguments);
    };
}

// Five 16x12 frames.
std::vector<uint8_t> fiveFrames() { return std::vector<uint8_t>(5 * 16 * 12 * 4, 0x50); }

// A command line with only these file names after the command's options.
std::function<std::vector<std::string>(const TempFolder&)> withFiles(std::vector<std::string> arguments) {
    // The named files are not created. These rows expect a complaint about the number of names, so
    // it has to come before any attempt to open one.
    return [arguments](const TempFolder& folder) { return withLogo(folder, arguments); };
}

std::string garbage() {
    std::string bytes;
    // The fixed start value makes the same 4000 bytes on every run and machine, so a failure can
    // be repeated.
    uint32_t state = 12345;
    for (int i = 0; i < 4000; ++i) {
        // A linear congruential step; the product wraps modulo 2^32, which is well defined for an
        // unsigned type. A signed state would overflow instead.
        state = state * 1103515245u + 12345u;
        // Takes bits 16 to 23, because the lowest bits of such a generator repeat after very few
        // steps.
        bytes += static_cast<char>(state >> 16);
    }
    return bytes;
}

// Must stay above kRows: objects of one source file are initialised in the order they are defined,
// and the rows copy and patch these bytes while the table is being built.
const std::vector<uint8_t> kLogo = logoBytes();

// Most failing rows break one thing in otherwise good input, so the message can have one cause.
// The window rows sit right on the limit: five frames numbered from 0 end at 4, so --start 5 is
// the first number past them, and numbered from 100 they end at 104, so 105 is. A new row needs a
// name of its own, as the test is named after it.
const Row kRows[] = {
    // The bitmap files.
    {"BadSignature", infoOn(patched16(kLogo, 0, 0x4d58)), 1,
     "vanisk: bitmap set {dir}/logo0.bmp: not a BMP file (no \"BM\" signature)", ""},
    {"TruncatedFileHeader", infoOn({'B', 'M', 0xc6, 0}), 1, "{dir}/logo0.bmp: truncated inside its file header", ""},
    {"TruncatedInfoHeader", infoOn(std::vector<uint8_t>(kLogo.begin(), kLogo.begin() + 30)), 1,
     "{dir}/logo0.bmp: 30 bytes, shorter than the 54 bytes of its headers", ""},
    {"DeclaredSizeTooSmall", infoOn(patched32(kLogo, 2, 40)), 1,
     "{dir}/logo0.bmp: its header declares 40 bytes, less than the 54 bytes of its headers", ""},
    {"PixelRowsBeyondDeclaredSize", infoOn(patched32(kLogo, 2, 100)), 1,
     "{dir}/logo0.bmp: its header declares 100 bytes, its 8x6 pixels need 198", ""},
    {"PixelOffsetBeyondFile", infoOn(patched32(kLogo, 10, 5000)), 1,
     "{dir}/logo0.bmp: pixel data offset 5000 lies beyond its 198 bytes", ""},
    {"PixelOffsetInsideHeaders", infoOn(patched32(kLogo, 10, 20)), 1,
     "{dir}/logo0.bmp: pixel data offset 20 lies inside its 54 bytes of headers", ""},
    {"WidthZero", infoOn(patched32(kLogo, 18, 0)), 1, "{dir}/logo0.bmp: width 0, it must be 1 or more", ""},
    {"WidthNegative", infoOn(patched32(kLogo, 18, static_cast<uint32_t>(-8))), 1,
     "{dir}/logo0.bmp: width -8, it must be 1 or more", ""},
    {"WidthHuge", infoOn(patched32(kLogo, 18, 0x7fffffff)), 1,
     "{dir}/logo0.bmp: 2147483647x6 pixels, too large for a logo", ""},
    {"HeightZero", infoOn(patched32(kLogo, 22, 0)), 1, "{dir}/logo0.bmp: height 0, it must be 1 or more", ""},
    {"HeightNegative", infoOn(patched32(kLogo, 22, static_cast<uint32_t>(-6))), 1,
     "{dir}/logo0.bmp: height -6: rows stored top-down, only bottom-up bitmaps are supported", ""},
    {"HeightHuge", infoOn(patched32(kLogo, 22, 1000000)), 1,
     "{dir}/logo0.bmp: 198 bytes, its 8x1000000 pixels need 24000054", ""},
    {"Bits8", infoOn(patched16(kLogo, 28, 8)), 1, "{dir}/logo0.bmp: 8 bits per pixel, only 24-bit bitmaps", ""},
    {"Bits16", infoOn(patched16(kLogo, 28, 16)), 1, "{dir}/logo0.bmp: 16 bits per pixel, only 24-bit bitmaps", ""},
    {"Bits32", infoOn(patched16(kLogo, 28, 32)), 1, "{dir}/logo0.bmp: 32 bits per pixel, only 24-bit bitmaps", ""},
    {"CompressedRle", infoOn(patched32(kLogo, 30, 1)), 1,
     "{dir}/logo0.bmp: compressed (method 1), only uncompressed bitmaps are supported", ""},
    {"CompressedBitfields", infoOn(patched32(kLogo, 30, 3)), 1, "{dir}/logo0.bmp: compressed (method 3)", ""},
    {"WhiteOfAnotherSize",
     [](const TempFolder& folder) {
         // The good logo0.bmp comes first, since it sets the 8x6 that the sibling is compared
         // with; the message must then name logo1.bmp, not the file given on the command line.
         writeSet(folder);
         writeBmp(folder.file("logo1.bmp"), logoPicture(0xffffff, 0xc0c0c0, 4, 4));
         return std::vector<std::string>{"info", "--logo", folder.file("logo0.bmp")};
     },
     1, "vanisk: bitmap set {dir}/logo1.bmp: 4x4 pixels, the set is 8x6", ""},
    {"MaskOfAnotherSize",
     [](const TempFolder& folder) {
         // Here the width agrees and the height is one row more, so a comparison of widths alone
         // would let this set through.
         writeSet(folder);
         writeBmp(folder.file("logo2.bmp"), logoPicture(0xffffff, 0, 8, 7));
         return std::vector<std::string>{"info", "--logo", folder.file("logo0.bmp")};
     },
     1, "vanisk: bitmap set {dir}/logo2.bmp: 8x7 pixels, the set is 8x6", ""},
    {"NoSiblingsMaskFromBlack", [](const TempFolder& folder) { return withLogo(folder, {"info"}); }, 0, "",
     "correctionMode: 1\ninterpMaskKind: 2\nmaskWidth: 8\nmaskHeight: 6\n"},
    {"WhiteSiblingOnly",
     [](const TempFolder& folder) {
         // Compared with the row before, which has no siblings, the white picture moves
         // correctionMode from 1 to 2 and leaves interpMaskKind at 2.
         writeSet(folder, "1");
         return std::vector<std::string>{"info", "--logo", folder.file("logo0.bmp")};
     },
     0, "", "correctionMode: 2\ninterpMaskKind: 2\n"},
    {"ExperimentalSiblingOnly",
     [](const TempFolder& folder) {
         // The other way round from the white sibling: logo3.bmp moves interpMaskKind from 2 to 3,
         // while correctionMode stays at 1.
         writeSet(folder, "3");
         return std::vector<std::string>{"info", "--logo", folder.file("logo0.bmp")};
     },
     0, "", "correctionMode: 1\ninterpMaskKind: 3\n"},
    {"NamedFileMissing",
     [](const TempFolder& folder) {
         // Nothing is written, so the folder is there and the file is not. The name has a valid
         // selector, 0, so that the failure is the opening and not the name.
         return std::vector<std::string>{"info", "--logo", folder.file("gone0.bmp")};
     },
     1, "vanisk: bitmap set {dir}/gone0.bmp: cannot be opened: No such file or directory", ""},
    {"PathOf256Characters",
     [](const TempFolder& folder) {
         // The file name alone has 260 + 5 = 265 characters, so the limit of 255 is passed however
         // short the temporary folder's path is. The row matches just the tail of the path.
         return std::vector<std::string>{"info", "--logo", folder.file(std::string(260, 'a') + "0.bmp")};
     },
     1, "aaaa0.bmp: is longer than 255 characters", ""},
    {"SelectorOne",
     [](const TempFolder& folder) {
         // logo1.bmp does exist here, so the refusal must come from its selector and cannot be
         // mistaken for a missing file.
         writeSet(folder, "1");
         return std::vector<std::string>{"info", "--logo", folder.file("logo1.bmp")};
     },
     1, "vanisk: bitmap set {dir}/logo1.bmp: has '1' before its extension; a set is named by a file ending in 0, 2 or 3",
     ""},
    {"SelectorLetter",
     [](const TempFolder& folder) { return std::vector<std::string>{"info", "--logo", folder.file("logo.bmp")}; },
     1, "{dir}/logo.bmp: has 'o' before its extension", ""},
    {"SelectorAfterALongerExtension",
     [](const TempFolder& folder) { return std::vector<std::string>{"info", "--logo", folder.file("logo0.bmpp")}; },
     1,
     "vanisk: bitmap set {dir}/logo0.bmpp: ends in '.bmpp', not in a four-character extension such as .bmp; a set "
     "is named by a file ending in 0, 2 or 3 just before such an extension",
     ""},
    {"SelectorControlCharacter",
     [](const TempFolder& folder) {
         // The tab has to appear in the message as its hexadecimal value, 0x09, rather than as the
         // character itself.
         return std::vector<std::string>{"info", "--logo", folder.file("logo\t.bmp")};
     },
     1, "has byte 0x09 before its extension", ""},
    {"NoFullStop", [](const TempFolder&) { return std::vector<std::string>{"info", "--logo", "news0abcd"}; }, 1,
     "vanisk: bitmap set news0abcd: has no full stop before an extension", ""},
    {"LogoPathWithQuote",
     [](const TempFolder& folder) {
         // No bitmap is written: the config command has to refuse the path for its quote, with
         // status 2, before a missing file could matter.
         return std::vector<std::string>{"config", "--logo", folder.file("a\"b0.bmp")};
     },
     2, "vanisk: --logo: the path contains a double quote, which a Config line cannot carry", ""},

    // The Config line.
    {"ConfigBadEscape", configLine(lineWith("C:\\q\\\\news0.bmp", kIntegers)), 2,
     "vanisk: --config: argument 1 (the path) has a backslash before 'q'; only \\\\ (a backslash) and \\\" are allowed",
     ""},
    {"ConfigLoneBackslash", configLine("Config(\"news0.bmp\\"), 2,
     "vanisk: --config: argument 1 (the path) ends in a lone backslash", ""},
    {"ConfigQuoteInPath", configLine(lineWith("a\\\"b0.bmp", kIntegers)), 2,
     "vanisk: --config: argument 1 (the path) contains a double quote, which a Config line cannot carry", ""},
    {"ConfigMissingArgument", configLine(lineWith("news0.bmp", "1, 2, 0, 0, 0, 0, 0, 0, 0, 661800, 332810, 230, 0")),
     2, "vanisk: --config: argument 15 is missing (Config takes a path and 14 integers), found ')'", ""},
    {"ConfigExtraArgument", configLine(lineWith("news0.bmp", kIntegers + ", 7")), 2,
     "vanisk: --config: too many arguments: Config takes a path and 14 integers", ""},
    {"ConfigNumberAbove32Bits",
     configLine(lineWith("news0.bmp", "1, 2, 0, 0, 4294967296, 0, 0, 0, 0, 661800, 332810, 230, 0, 10")), 2,
     "vanisk: --config: argument 6 is out of the 32-bit range", ""},
    {"ConfigNumberBelow32Bits",
     configLine(lineWith("news0.bmp", "1, 2, -2147483649, 0, 0, 0, 0, 0, 0, 661800, 332810, 230, 0, 10")), 2,
     "vanisk: --config: argument 4 is out of the 32-bit range", ""},
    {"ConfigControlCharacter", configLine("Config(\"news0.bmp\"\x01"), 2,
     "vanisk: --config: argument 2 is missing (Config takes a path and 14 integers), found byte 0x01", ""},
    {"ConfigString2000", configLine(lineWith(std::string(1995, 'a') + "0.bmp", kIntegers)), 2,
     "vanisk: --config: argument 1 (the path) is 2000 characters long, at most 1023 fit", ""},

    // The defaults file beside a copy of the executable: nothing crashes,
    // and what can apply does.
    {"DefaultsKeyOf300Characters", configWithDefaults(std::string(300, 'K') + "\t5\nDEFAULT_T1\t20\n"), 0, "",
     configLineOfCopy(0, (20 << 16) + (25 << 8) + 40, 332810), true},
    {"DefaultsBinaryGarbage", configWithDefaults(garbage()), 0, "", configLineOfCopy(0, 661800, 332810), true},
    {"DefaultsValueOutOfRange", configWithDefaults("DEFAULT_T1\t99999999999\nDEFAULT_T2\t30\nDEFAULT_X\t-5\n"), 0,
     "", configLineOfCopy(-5, (10 << 16) + (30 << 8) + 40, 332810), true},
    {"DefaultsFileIsAFolder",
     [](const TempFolder& folder) {
         // create_directories makes the last component a folder as well, so something of the right
         // name exists but holds no settings. The expected line is the same as for the garbage
         // file.
         std::filesystem::create_directories(folder.file("plugins/vanisk/Vanisk.ini"));
         return std::vector<std::string>{"config"};
     },
     0, "", configLineOfCopy(0, 661800, 332810), true},

    // The frame and the options.
    {"RectangleOutsideFrame",
     [](const TempFolder& folder) { return withLogo(folder, {"info", "--x", "-3", "--size", "16x12"}); }, 1,
     "vanisk: start failed: the logo rectangle at x -3, y 0 lies partly outside the 16x12 frame", "start: failed"},
    {"LogoLargerThanFrame",
     [](const TempFolder& folder) { return withLogo(folder, {"info", "--size", "4x4"}); }, 1,
     "vanisk: start failed: the 8x6 logo is larger than the 4x4 frame", "start: failed"},
    {"NegativeB2", [](const TempFolder&) { return std::vector<std::string>{"config", "--b2", "-1"}; }, 2,
     "vanisk: --b2: -1 is out of range 0..255", ""},
    {"NegativeB3", [](const TempFolder&) { return std::vector<std::string>{"config", "--b3", "-1"}; }, 2,
     "vanisk: --b3: -1 is out of range 0..255", ""},
    {"NegativeBb", [](const TempFolder&) { return std::vector<std::string>{"config", "--bb", "-1"}; }, 2,
     "vanisk: --bb: -1 is out of range 0..255", ""},
    {"NegativeNoise", [](const TempFolder&) { return std::vector<std::string>{"config", "--noise", "-2"}; }, 2,
     "vanisk: --noise: -2 is out of range 0..1073741823", ""},
    {"NegativeFeather", [](const TempFolder&) { return std::vector<std::string>{"config", "--feather", "-1"}; }, 2,
     "vanisk: --feather: -1 is out of range 0..2147483647", ""},

    // Raw frames.
    {"RawNotWholeFrames", rawRun(std::vector<uint8_t>(16 * 12 * 4 + 100, 7)), 1,
     "vanisk: {dir}/in.raw: 868 bytes is not a whole number of 16x12 frames of 768 bytes", ""},
    {"RawZeroLength", rawRun({}), 1, "vanisk: {dir}/in.raw: holds no frame; a 16x12 frame has 768 bytes", ""},
    {"RawZeroLengthStandardInput",
     [](const TempFolder& folder) { return withLogo(folder, {"run", "--raw", "16x12", "-", folder.file("out.raw")}); },
     1, "vanisk: standard input: holds no frame", ""},
    {"RawUnreadable",
     [](const TempFolder& folder) {
         // Opens, even for root, and every read fails.
         return withLogo(folder, {"run", "--raw", "16x12", "/proc/self/mem", folder.file("out.raw")});
     },
     1, "vanisk: /proc/self/mem: reading failed: Input/output error", ""},
    {"RawMissing",
     [](const TempFolder& folder) {
         // withLogo still writes a good logo, so the missing clip is the one thing wrong.
         return withLogo(folder, {"run", "--raw", "16x12", folder.file("none.raw"), folder.file("out.raw")});
     },
     1, "vanisk: {dir}/none.raw: No such file or directory", ""},
    {"RawFolder",
     [](const TempFolder& folder) {
         // The row's own folder serves as the input: it exists, unlike the missing file above, yet
         // holds no frames to read.
         return withLogo(folder, {"run", "--raw", "16x12", folder.path(), folder.file("out.raw")});
     },
     1, "vanisk: {dir}: is a folder, not a file", ""},

    // Frame windows that hold none of the clip's frames.
    {"WindowEndsBeforeItStarts", rawRun(fiveFrames(), {"--start", "900", "--end", "100"}), 2,
     "vanisk: --end 100 is before --start 900: the frame window holds no frame (--end 0 means no end)", ""},
    {"WindowPastTheLastFrame", rawRun(fiveFrames(), {"--start", "5"}), 1,
     "vanisk: {dir}/in.raw: --start 5 lies past the clip's last frame, 4 (its 5 frames are numbered from 0): no "
     "frame would be filtered", ""},
    {"WindowPastTheLastFrameCountedFromTheFirst", rawRun(fiveFrames(), {"--first-frame", "100", "--start", "105"}),
     1, "vanisk: {dir}/in.raw: --start 105 lies past the clip's last frame, 104 (its 5 frames are numbered from 100)",
     ""},

    // File names: the missing ones by name, or the ones too many.
    {"RunWithoutOutput", withFiles({"run", "--raw", "16x12", "in.raw"}), 2,
     "vanisk: run: OUTPUT missing: give INPUT and OUTPUT", ""},
    {"RunWithoutFiles", withFiles({"run", "--raw", "16x12"}), 2,
     "vanisk: run: INPUT and OUTPUT missing: give INPUT and OUTPUT", ""},
    {"RunWithOneFileTooMany", withFiles({"run", "--raw", "16x12", "a", "b", "c"}), 2,
     "vanisk: run: one file name too many ('c'): give INPUT and OUTPUT", ""},
    {"RunWithTwoFilesTooMany", withFiles({"run", "--raw", "16x12", "a", "b", "c", "d"}), 2,
     "vanisk: run: 2 file names too many ('c' and 'd'): give INPUT and OUTPUT", ""},
};

// Replaces every {dir} with the folder, so "{dir}/in.raw" in /tmp/a becomes "/tmp/a/in.raw".
std::string substituteFolder(std::string text, const std::string& folder) {
    // The search goes on behind the inserted path, not at its start; a folder whose own name
    // contained {dir} would otherwise be replaced without end.
    for (std::size_t at = text.find("{dir}"); at != std::string::npos; at = text.find("{dir}", at + folder.size())) {
        text.replace(at, 5, folder);
    }
    return text;
}

class BadInput : public testing::TestWithParam<Row> {};

// Prepares the row's folder, runs the executable once and checks status, stderr and stdout in
// turn. The checks are EXPECTs, so one run reports every mismatch of a row, with the real output
// beside it.
TEST_P(BadInput, ExitsWithOneLineNamingTheCulprit) {
    const Row& row = GetParam();
    // A new folder for each row keeps files of one row from reaching another. It is declared
    // before the run and outlives the checks, which still look into it.
    TempFolder folder;
    const std::vector<std::string> arguments = row.setUp(folder);
    std::string executable;
    if (row.copyExecutable) {
        // The copy goes next to the plugins folder that setUp made.
        executable = folder.file("vanisk");
        std::filesystem::copy_file(vaniskExecutable(), executable);
    }
    const CommandResult result = runVanisk(arguments, executable);

    EXPECT_EQ(result.status, row.status) << result.err;
    // The copy finds its defaults through its own resolved path.
    const std::string shownFolder =
        row.copyExecutable ? std::filesystem::canonical(folder.path()).string() : folder.path();
    if (row.err.empty()) {
        // A row that succeeds must also be silent: a warning on stderr fails it even when status
        // and stdout are right.
        EXPECT_EQ(result.err, "");
    } else {
        // rfind with position 0 can match only at the very start, so this asks whether the text
        // begins with the program's name, without searching the rest.
        EXPECT_EQ(result.err.rfind("vanisk: ", 0), 0u) << result.err;
        // The first newline has to be the last character, which means exactly one finished line.
        // With an empty stderr both sides are the largest size_t and compare equal; the prefix
        // check above is the one that fails then.
        EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << "not one line: " << result.err;
        EXPECT_NE(result.err.find(substituteFolder(row.err, shownFolder)), std::string::npos) << result.err;
        // Holds for each failing row, including those that name no output, where it is true from
        // the start. For the run rows it means that the input is refused before an output is left
        // behind.
        EXPECT_FALSE(std::filesystem::exists(folder.file("out.raw"))) << "a failed run left an output";
    }
    // Runs for both kinds of row. An empty expectation is found at position 0 and so passes, which
    // is how most failing rows leave stdout unchecked.
    EXPECT_NE(result.out.find(substituteFolder(row.out, shownFolder)), std::string::npos) << result.out;
}

// The row's name becomes the end of the test's name, for example
// Table/BadInput.ExitsWithOneLineNamingTheCulprit/WidthZero. GoogleTest therefore needs the names
// to be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, BadInput, testing::ValuesIn(kRows),
                         [](const testing::TestParamInfo<Row>& rowInfo) { return std::string(rowInfo.param.name); });

}  // namespace
}  // namespace vanisk::test
