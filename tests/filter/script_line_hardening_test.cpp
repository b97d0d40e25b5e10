// Regressions from fuzzing the parsers and from reading them for overruns.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "settings/config_line.h"
#include "filter/script_line.h"
#include "support/test_support.h"

namespace vanisk::test {
namespace {

using cli::ConfigArguments;
using cli::parseConfigLine;

const std::string kTail = ",1, 2, 0, 0, 0, 0, 0, 0, 0, 661800, 332810, 230, 0, 10)";

// Found by fuzz_config_line: the plug-in writes a quote in the path as it is,
// so the line it writes back ended the string early and could not be read.
TEST(ConfigLineParser, RefusesAPathTheWrittenLineCannotCarry) {
    struct Case {
        std::string line;
        std::string error;
    };
    const Case cases[] = {
        {"Config(\"a\\\"b0.bmp\"" + kTail,
         "argument 1 (the path) contains a double quote, which a Config line cannot carry"},
        {std::string("Config(\"a\0b0.bmp\"", 17) + kTail, "argument 1 (the path) contains a zero byte"},
        {"Config(\"a\\\n0.bmp\"" + kTail,
         "argument 1 (the path) has a backslash before byte 0x0a; only \\\\ (a backslash) and \\\" are allowed"},
        {"Config(\"a0.bmp\\", "argument 1 (the path) ends in a lone backslash"},
        {"Config(\"a0.bmp\"\x7f", "argument 2 is missing (Config takes a path and 14 integers), found byte 0x7f"},
        {"Config(\"a0.bmp\", \xc3\xa9", "argument 2 must be an integer, found byte 0xc3"},
    };
    for (const Case& c : cases) {
        ConfigArguments arguments{};
        arguments.path = "untouched";
        EXPECT_EQ(parseConfigLine(c.line, arguments), c.error) << c.line;
        EXPECT_EQ(arguments.path, "untouched");
    }
}

TEST(ConfigLineParser, ReadsBackslashesAndTheEditorsObjectPath) {
    ConfigArguments arguments{};
    ASSERT_EQ(parseConfigLine("VirtualDub.video.filters.instance[0].Config(\"C:\\\\a\\\\b0.bmp\"" + kTail + ";",
                              arguments),
              "");
    EXPECT_EQ(arguments.path, "C:\\a\\b0.bmp");
    EXPECT_EQ(arguments.integers[9], 661800);
}

// A host may hand over a record whose path fills all 1024 bytes without a
// terminator; doubled, its backslashes need 2048 bytes and one more for the end.
TEST(ScriptStringCallback, EscapesAFullUnterminatedPathOfBackslashes) {
    InstancePtr instance = makeInstance();
    std::memset(instance->bitmapPath, '\\', sizeof instance->bitmapPath);
    std::string line(4096, '\0');
    formatConfigLine(*instance, line.data(), static_cast<int>(line.size()));
    line.resize(std::strlen(line.c_str()));
    EXPECT_EQ(line, "Config(\"" + std::string(2048, '\\') + "\",0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)");
}

}  // namespace
}  // namespace vanisk::test
