// The processing-settings script: what the writer saves, what the reader
// takes back, and the lines it passes over or refuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/cli_error.h"
#include "settings/config_line.h"
#include "settings/job_script.h"
#include "support/test_support.h"

namespace vanisk::test {
namespace {

// The reader compares this with the name inside each Add(...). Several scripts and expected
// messages below spell it out literally, so a change here has to be made there as well.
const std::string kName = "Vanisk (0.5)";
// In memory the path holds doubled backslashes, which the parser reduces to single ones. Fourteen
// integers follow it, and they differ from those of kSecond in all but two places (230 and a 1),
// so mixed-up instances are noticed.
const std::string kFirst = "Config(\"C:\\\\logos\\\\news_x_620_y_30_0.bmp\",2, 1, 620, 30, 0, 4499, 0, 12, 230, 661800, "
                           "332810, 230, 0, 10)";
// Adds what kFirst lacks: a path with forward slashes and a negative integer.
const std::string kSecond = "Config(\"/tmp/rating_x_8_y_8_2.bmp\",0, 1, 8, 8, 100, -1, 25, 0, 0, 658215, 1280, 230, 3, 40)";

// Ends every line with CR LF, the last one too, so element i of the list is line i + 1 in the
// reader's messages.
std::string lines(const std::vector<std::string>& text) {
    std::string joined;
    for (const std::string& line : text) joined += line + "\r\n";
    return joined;
}

std::string chainOf(const std::vector<std::string>& configLines) {
    std::vector<std::string> text = {"VirtualDub.video.filters.Clear();"};
    for (std::size_t i = 0; i < configLines.size(); ++i) {
        text.push_back("VirtualDub.video.filters.Add(\"" + kName + "\");");
        text.push_back("VirtualDub.video.filters.instance[" + std::to_string(i) + "]." + configLines[i] + ";");
    }
    return lines(text);
}

// The parser returns its error as text, empty on success. EXPECT is used because ASSERT cannot
// leave a function that returns a value; after a failure the caller goes on with whatever has been
// filled in.
cli::ConfigArguments parsed(const std::string& line) {
    cli::ConfigArguments arguments{};
    EXPECT_EQ(cli::parseConfigLine(line, arguments), "");
    return arguments;
}

// The path is argument 1, so integers[0] is argument 2 and integers[13] is argument 15. The label
// counts the same way as the parser's own messages.
void expectSameConfig(const cli::ConfigArguments& actual, const cli::ConfigArguments& expected) {
    EXPECT_EQ(actual.path, expected.path);
    for (int i = 0; i < 14; ++i) EXPECT_EQ(actual.integers[i], expected.integers[i]) << "argument " << i + 2;
}

// The comparison is byte for byte, line ends included. With no instances the script is still the
// Clear statement, not an empty text.
TEST(JobScriptWriter, WritesTheEditorsLinesForEachInstance) {
    EXPECT_EQ(cli::writeJobScript(kName, {kFirst, kSecond}), chainOf({kFirst, kSecond}));
    EXPECT_EQ(cli::writeJobScript(kName, {}), "VirtualDub.video.filters.Clear();\r\n");
}

// The three refusals are a line with 2 integers in place of 14, a line that already carries the
// instance prefix the writer adds itself, and one instance over the bound. In the last, every line
// is good on its own, so only the count can be the cause.
TEST(JobScriptWriter, RefusesALineTheReaderWouldNotTakeBack) {
    EXPECT_THROW(cli::writeJobScript(kName, {"Config(\"a0.bmp\",1, 2)"}), cli::CliError);
    EXPECT_THROW(cli::writeJobScript(kName, {"VirtualDub.video.filters.instance[0]." + kFirst}), cli::CliError);
    EXPECT_THROW(cli::writeJobScript(kName, std::vector<std::string>(cli::kMaxJobInstances + 1, kFirst)),
                 cli::CliError);
}

TEST(JobScriptRoundTrip, TheReaderTakesBackWhatTheWriterSaved) {
    const cli::JobScript script = cli::parseJobScript(cli::writeJobScript(kName, {kFirst, kSecond}), "job.vcf", kName);
    ASSERT_EQ(script.instances.size(), 2u);
    expectSameConfig(script.instances[0].config, parsed(kFirst));
    expectSameConfig(script.instances[1].config, parsed(kSecond));
    EXPECT_EQ(script.instances[0].config.path, "C:\\logos\\news_x_620_y_30_0.bmp");
    // The call keeps the text as written, with its doubled backslashes, while config.path is
    // unescaped. Neither the instance prefix nor the closing semicolon belongs to it.
    EXPECT_EQ(script.instances[0].call, kFirst);
    EXPECT_EQ(script.instances[0].line, 3);
    EXPECT_EQ(script.instances[1].line, 5);
    EXPECT_TRUE(script.notes.empty());
}

// The kind of file the editor saves: its audio, video and subset settings
// around the chain, clipping, update brackets, comments, LF or CR LF ends.
TEST(JobScriptReader, TakesTheChainOutOfAnEditorsSavedSettings) {
    const std::string text = "\xef\xbb\xbf" + lines({
        "// VirtualDub processing settings",
        "declare n;",
        "VirtualDub.audio.SetSource(1);",
        "VirtualDub.audio.SetMode(0);",
        "VirtualDub.audio.SetInterleave(1,500,1,0,0);",
        "VirtualDub.audio.SetConversion(0,0,0,0,0);",
        "VirtualDub.audio.SetVolume();",
        "VirtualDub.audio.SetCompression();",
        "VirtualDub.video.SetDepth(24,24);",
        "VirtualDub.video.SetMode(3);",
        "VirtualDub.video.SetFrameRate(0,1);",
        "VirtualDub.video.SetIVTC(0,0,-1,0);",
        "VirtualDub.video.SetCompression(0x64697678,0,10000,0);",
        "VirtualDub.video.SetCompData(20,\"AQAAAB4AAAAgAAAAAwAAAA==\");",
        "VirtualDub.video.filters.BeginUpdate();",
        "VirtualDub.video.filters.Clear();",
        "VirtualDub.video.filters.Add(\"Vanisk (0.5)\");",
        "VirtualDub.video.filters.instance[0].SetClipping(0,0,0,0);",
        "  VirtualDub.video.filters.instance[0]." + kFirst + ";  // the channel's logo",
        "VirtualDub.video.filters.Add(\"Vanisk (0.5)\");",
        "VirtualDub.video.filters.instance[0000001].SetEnabled(true);",
        "VirtualDub.video.filters.instance[1]." + kSecond + ";",
        "VirtualDub.video.filters.EndUpdate();",
        "VirtualDub.audio.filters.Clear();",
        "VirtualDub.subset.Clear();",
        "VirtualDub.subset.AddRange(0,4500);",
        "VirtualDub.video.SetRange();",
    });
    const cli::JobScript script = cli::parseJobScript(text, "saved.vcf", kName);
    ASSERT_EQ(script.instances.size(), 2u);
    expectSameConfig(script.instances[0].config, parsed(kFirst));
    expectSameConfig(script.instances[1].config, parsed(kSecond));
    EXPECT_EQ(script.instances[0].line, 19);
    EXPECT_EQ(script.instances[0].call, kFirst);  // the comment after it is not part of it
    ASSERT_EQ(script.notes.size(), 1u);
    EXPECT_EQ(script.notes[0],
              "saved.vcf: lines 2-14 and 24-27 passed over: the editor's own settings (audio, subset, codec, mode), "
              "not the filter chain's; vanisk filters every frame of its INPUT");
}

// A disabled instance still uses up its index: the second Add is instance[1] in the script but
// ends as script.instances[0]. SetEnabled(false) comes after the Config here, so having read a
// Config does not yet settle that the instance stays.
TEST(JobScriptReader, LeavesOutADisabledInstanceWithANote) {
    const std::string text = lines({
        "VirtualDub.video.filters.Clear();",
        "VirtualDub.video.filters.Add(\"Vanisk (0.5)\");",
        "VirtualDub.video.filters.instance[0]." + kFirst + ";",
        "VirtualDub.video.filters.instance[0].SetEnabled(false);",
        "VirtualDub.video.filters.Add(\"Vanisk (0.5)\");",
        "VirtualDub.video.filters.instance[1]." + kSecond + ";",
    });
    const cli::JobScript script = cli::parseJobScript(text, "job.vcf", kName);
    ASSERT_EQ(script.instances.size(), 1u);
    expectSameConfig(script.instances[0].config, parsed(kSecond));
    ASSERT_EQ(script.notes.size(), 1u);
    // The note names the line of the Add (2), not that of SetEnabled(false) (4).
    EXPECT_EQ(script.notes[0], "job.vcf:2: instance[0] is disabled and left out, as the editor does");
}

TEST(JobScriptReader, ALaterClearStartsTheChainAgain) {
    const std::string text = chainOf({kFirst}) + chainOf({kSecond});
    const cli::JobScript script = cli::parseJobScript(text, "job.vcf", kName);
    ASSERT_EQ(script.instances.size(), 1u);
    expectSameConfig(script.instances[0].config, parsed(kSecond));
    EXPECT_EQ(script.instances[0].line, 6);
}

// The what text becomes the test's name, and message is the complete expected error, file name and
// line number included.
struct BadScript {
    const char* what;
    std::vector<std::string> lines;
    std::string message;
};

class JobScriptRefusals : public testing::TestWithParam<BadScript> {};

// ADD_FAILURE catches a script that is accepted; without it, a missing exception would pass
// unnoticed.
TEST_P(JobScriptRefusals, NameTheLineAndTheReason) {
    std::string text = lines(GetParam().lines);
    try {
        cli::parseJobScript(text, "job.vcf", kName);
        ADD_FAILURE() << "accepted";
    } catch (const cli::CliError& error) {
        EXPECT_EQ(std::string(error.what()), GetParam().message);
    }
}

// These statements carry no line ends, as lines() adds them. kConfig0 is built from kFirst during
// start-up, so it has to stay below it in this file.
const std::string kClear = "VirtualDub.video.filters.Clear();";
const std::string kAdd = "VirtualDub.video.filters.Add(\"Vanisk (0.5)\");";
const std::string kConfig0 = "VirtualDub.video.filters.instance[0]." + kFirst + ";";

INSTANTIATE_TEST_SUITE_P(
    Lines, JobScriptRefusals,
    testing::Values(
        BadScript{"another filter", {kClear, "VirtualDub.video.filters.Add(\"resize\");"},
                  "job.vcf:2: the filter \"resize\" is not \"Vanisk (0.5)\"; vanisk runs chains of its own filter only"},
        BadScript{"clipping", {kClear, kAdd, "VirtualDub.video.filters.instance[0].SetClipping(0,8,0,0);", kConfig0},
                  "job.vcf:3: instance[0].SetClipping: cropping the frame before a filter is not supported; only "
                  "SetClipping(0,0,0,0) can be honoured"},
        BadScript{"index ahead", {kClear, kAdd, "VirtualDub.video.filters.instance[1]." + kFirst + ";"},
                  "job.vcf:3: instance[1] is not the instance just added (instance[0] is); each Add is followed by "
                  "the lines of its own instance"},
        BadScript{"config before add", {kClear, kConfig0},
                  "job.vcf:2: instance[0] is not the instance just added (none is); each Add is followed by the "
                  "lines of its own instance"},
        BadScript{"earlier instance", {kClear, kAdd, kConfig0, kAdd, kConfig0},
                  "job.vcf:5: instance[0] is not the instance just added (instance[1] is); each Add is followed by "
                  "the lines of its own instance"},
        BadScript{"index far ahead", {kClear, kAdd, "VirtualDub.video.filters.instance[0000099999999]." + kFirst + ";"},
                  "job.vcf:3: instance[0000099999999] is not the instance just added (instance[0] is); each Add is "
                  "followed by the lines of its own instance"},
        BadScript{"configured twice", {kClear, kAdd, kConfig0, kConfig0}, "job.vcf:4: instance[0] is configured a second time"},
        BadScript{"never configured", {kClear, kAdd, kAdd, "VirtualDub.video.filters.instance[1]." + kFirst + ";"},
                  "job.vcf:2: instance[0] is added here but never configured; a Config(...) line must follow its Add"},
        BadScript{"last never configured", {kClear, kAdd, kConfig0, kAdd},
                  "job.vcf:4: instance[1] is added here but never configured; a Config(...) line must follow its Add"},
        BadScript{"no instance", {kClear, "VirtualDub.audio.SetMode(0);"},
                  "job.vcf: sets up no \"Vanisk (0.5)\" instance; a processing-settings script adds each with "
                  "VirtualDub.video.filters.Add(\"Vanisk (0.5)\")"},
        BadScript{"short config", {kClear, kAdd, "VirtualDub.video.filters.instance[0].Config(\"a0.bmp\",1, 2);"},
                  "job.vcf:3: Config: argument 4 is missing (Config takes a path and 14 integers), found ')'"},
        BadScript{"config without semicolon", {kClear, kAdd, "VirtualDub.video.filters.instance[0]." + kFirst},
                  "job.vcf:3: the statement does not end with ';'"},
        BadScript{"two statements", {kClear + " " + kAdd},
                  "job.vcf:1: text after the statement's ';' (one statement a line)"},
        BadScript{"missing semicolon", {"VirtualDub.video.filters.Clear()"}, "job.vcf:1: the statement does not end with ';'"},
        BadScript{"unclosed string", {kClear, "VirtualDub.video.filters.Add(\"Vanisk (0.5));"},
                  "job.vcf:2: a string has no closing double quote"},
        BadScript{"unknown list call", {kClear, "VirtualDub.video.filters.Remove(0);"},
                  "job.vcf:2: VirtualDub.video.filters.Remove(...) is not a change of the chain vanisk can make"},
        BadScript{"unknown instance call", {kClear, kAdd, "VirtualDub.video.filters.instance[0].SetOpacity(1);"},
                  "job.vcf:3: instance[0].SetOpacity(...) is not a setting vanisk can honour; an instance takes "
                  "Config(...)"},
        BadScript{"unknown object", {"Vanisk.run(1);"},
                  "job.vcf:1: unknown statement Vanisk.run(...); a processing-settings script calls "
                  "VirtualDub.video.filters and the editor's other settings"},
        BadScript{"not a call", {"x = 5;"}, "job.vcf:1: expected '(' after x"},
        BadScript{"bad index", {"VirtualDub.video.filters.instance[a].Config(1);"},
                  "job.vcf:1: an index in [ ] must be a whole number"},
        BadScript{"control byte", {kClear, std::string("VirtualDub.audio.SetMode(0);\x01")},
                  "job.vcf:2: holds the control byte 0x01; a script is text"},
        BadScript{"bad declaration", {"declare 5 6;"}, "job.vcf:1: a declaration reads: declare NAME;"},
        BadScript{"long line", {std::string(cli::kMaxJobScriptLineBytes + 1, ' ')},
                  "job.vcf:1: the line is longer than 8192 bytes"}),
    [](const testing::TestParamInfo<BadScript>& param) {
        // GoogleTest takes only letters, digits and underscores in a parameter's name, and each
        // name must be unique: "another filter" becomes another_filter.
        std::string name = param.param.what;
        for (char& c : name) {
            if (c == ' ') c = '_';
        }
        return name;
    });

TEST(JobScriptReader, RefusesMoreInstancesThanTheBound) {
    const std::vector<std::string> many(cli::kMaxJobInstances, kFirst);
    EXPECT_NO_THROW(cli::parseJobScript(chainOf(many), "job.vcf", kName));
    std::string text = chainOf(many) + kAdd + "\r\n";
    try {
        cli::parseJobScript(text, "job.vcf", kName);
        ADD_FAILURE() << "accepted";
    } catch (const cli::CliError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "job.vcf:" + std::to_string(2 + 2 * cli::kMaxJobInstances) + ": more than 256 instances in one chain");
    }
}

TEST(JobScriptFile, ReadsAFileAndNamesAMissingOne) {
    TempFolder folder;
    const std::string path = folder.file("job.vcf");
    const std::string text = cli::writeJobScript(kName, {kSecond});
    writeFile(path, std::vector<uint8_t>(text.begin(), text.end()));
    const cli::JobScript script = cli::readJobScript(path, kName);
    ASSERT_EQ(script.instances.size(), 1u);
    expectSameConfig(script.instances[0].config, parsed(kSecond));

    EXPECT_THROW(cli::readJobScript(folder.file("missing.vcf"), kName), cli::CliError);
    // A folder in place of a file must be refused too; on Linux it can be opened for reading, and
    // only the read itself fails.
    EXPECT_THROW(cli::readJobScript(folder.path(), kName), cli::CliError);
    // One byte over the bound. The content is nothing but spaces, so the size has to be refused
    // before the reader can complain of a missing instance or an overlong line.
    writeFile(path, std::vector<uint8_t>(cli::kMaxJobScriptBytes + 1, ' '));
    try {
        cli::readJobScript(path, kName);
        ADD_FAILURE() << "accepted";
    } catch (const cli::CliError& error) {
        EXPECT_EQ(std::string(error.what()),
                  path + ": 1048577 bytes is more than a processing-settings script holds (at most 1048576)");
    }
}

}  // namespace
}  // namespace vanisk::test
