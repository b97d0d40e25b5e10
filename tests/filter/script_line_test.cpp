#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "filter/start_end_callbacks.h"
#include "abi/module.h"
#include "filter/script_line.h"
#include "settings/config_line.h"
#include "plugin/linked_core.h"
#include "support/bitmap_sets.h"
#include "support/test_support.h"

namespace vanisk {
namespace {

// The arguments of a Config call as the editor hands them.
struct ScriptArguments {
    // Must be declared before the pointer, which refers to this string's characters.
    std::string path;
    // The string argument is passed as a pointer to this pointer, so the object must stay where it
    // was built; a copy would still refer to the members of the first one.
    char* characters = nullptr;
    ScriptValue values[kConfigArgumentCount]{};

    // Integers fill the slots after the path, and slots not given stay zero. The list must not
    // hold more than kConfigArgumentCount - 1 numbers, as nothing checks it.
    ScriptArguments(const std::string& p, std::initializer_list<int32_t> integers) : path(p) {
        characters = path.data();
        values[0].value.string = &characters;
        int i = 1;
        for (int32_t integer : integers) values[i++].value.integer = integer;
    }
};

// The buffer is filled with a byte other than zero, so the end of the line has to come from the
// formatter and not from cleared memory.
std::string lineOf(const FilterInstance& instance, int bufferLength = 4096) {
    std::string buffer(static_cast<std::size_t>(bufferLength), '\x7f');
    formatConfigLine(instance, buffer.data(), bufferLength);
    return std::string(buffer.c_str());
}

TEST(ScriptLine, PacksThresholdsAndBlursOfTheDefaults) {
    test::InstancePtr instance = test::makeInstance();
    instance->t1 = 10;
    instance->t2 = 25;
    instance->t3 = 40;
    instance->b2 = 5;
    instance->b3 = 20;
    instance->bb = 10;
    // Three values share one integer, eight bits each with the first one highest: 10 * 65536 + 25
    // * 256 + 40 = 661800. The blurs work the same way: 5 * 65536 + 20 * 256 + 10 = 332810.
    EXPECT_EQ(packThresholds(*instance), 661800);
    EXPECT_EQ(packBlurs(*instance), 332810);

    ScriptArguments arguments("x", {0, 0, 0, 0, 0, 0, 0, 0, 0, 661800, 332810, 230, 0, 10});
    test::InstancePtr restored = test::makeInstance();
    applyConfigArguments(*restored, arguments.values);
    EXPECT_EQ((std::vector<int32_t>{restored->t1, restored->t2, restored->t3, restored->b2, restored->b3, restored->bb}),
              (std::vector<int32_t>{10, 25, 40, 5, 20, 10}));
}

// Gives nearly every field its own value, so that two arguments in the wrong order change the
// line.
TEST(ScriptLine, WritesTheFormatAndRoundTripsEverySetting) {
    test::InstancePtr instance = test::makeInstance();
    std::strcpy(instance->bitmapPath, "C:\\logos\\x\\news0.bmp");
    instance->correctionMode = 2;
    instance->interpMaskKind = 1;
    instance->logoX = -7;
    instance->logoY = 30;
    // The largest unsigned frame number is written as -1 and has to come back from it.
    instance->startFrame = 0xffffffffu;
    instance->endFrame = 500;
    instance->fadeIn = 10;
    instance->fadeOut = 20;
    instance->alpha = 200;
    instance->t1 = 1;
    instance->t2 = 2;
    // Too large for its eight bits: 300 - 256 = 44, so the packed value is 65536 + 512 + 44 =
    // 66092.
    instance->t3 = 300;
    instance->b2 = 4;
    instance->b3 = 5;
    instance->bb = 6;
    instance->whiteLevel = 230;
    instance->side = 3;
    instance->sceneChange = 15;
    const std::string line = lineOf(*instance);
    EXPECT_EQ(line,
              "Config(\"C:\\\\logos\\\\x\\\\news0.bmp\",2, 1, -7, 30, -1, 500, 10, 20, 200, 66092, 263430, 230, 3, 15)");

    cli::ConfigArguments parsed{};
    ASSERT_EQ(cli::parseConfigLine(line, parsed), "");
    EXPECT_EQ(parsed.path, "C:\\logos\\x\\news0.bmp");  // three backslashes again
    ScriptArguments arguments(parsed.path, {});
    for (int i = 0; i < 14; ++i) arguments.values[i + 1].value.integer = parsed.integers[i];
    test::InstancePtr restored = test::makeInstance();
    // The line carries neither of these two, so applying it must leave them alone. Values unlike
    // the built-in 8 and 2 would reveal a reset to the defaults.
    restored->feather = 3;
    restored->noiseLevel = 9;
    applyConfigArguments(*restored, arguments.values);
    instance->t3 = 44;  // only the low byte of 300 survives
    EXPECT_EQ(lineOf(*restored), lineOf(*instance));
    EXPECT_EQ(restored->t3, 44);
    EXPECT_EQ(restored->t2, 2);
    EXPECT_EQ(restored->feather, 3);
    EXPECT_EQ(restored->noiseLevel, 9);
    // The set cannot load, but the line's modes stand until the next start.
    EXPECT_EQ(restored->correctionMode, 2);
    EXPECT_EQ(restored->interpMaskKind, 1);
}

// A length of 10 leaves room for nine characters and the terminator. The buffer is really 16 bytes
// long, so a write past the given length would show in the byte after it, and the callback reports
// success although the line is cut.
TEST(ScriptLine, ShortBufferGetsACutTerminatedLine) {
    test::InstancePtr instance = test::makeInstance();
    std::strcpy(instance->bitmapPath, "logo0.bmp");
    const std::string full = lineOf(*instance);
    char buffer[16];
    std::memset(buffer, 'z', sizeof buffer);
    FilterActivation activation{};
    activation.filterData = instance.get();
    EXPECT_TRUE(scriptStringCallback(&activation, nullptr, buffer, 10));
    EXPECT_EQ(std::string(buffer), full.substr(0, 9));
    EXPECT_EQ(buffer[10], 'z');
}

TEST(ScriptLine, LongestPathDoublesWithinTheLine) {
    test::InstancePtr instance = test::makeInstance();
    std::memset(instance->bitmapPath, '\\', kBitmapPathSize - 1);
    const std::string line = lineOf(*instance, 8192);
    // The opening Config(" takes eight characters and each backslash of the path becomes two, so
    // the closing quote follows directly after them.
    EXPECT_EQ(line.find("\",0, 0"), 8u + 2 * (kBitmapPathSize - 1));
}

TEST(ScriptLine, ConfigCutsAnOverlongPath) {
    ScriptArguments arguments(std::string(3000, 'p'), {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    test::InstancePtr instance = test::makeInstance();
    applyConfigArguments(*instance, arguments.values);
    // The field holds 1024 bytes, and the last is kept for the terminator.
    EXPECT_EQ(std::strlen(instance->bitmapPath), 1023u);
}

// The width and the key colour come from reading the bitmap: the lowest byte of 0x010203 is blue,
// hence 3. The pointers must be null afterwards, because an instance may be copied byte for byte
// or dropped without a call.
TEST(ScriptLine, ConfigLoadsTheSetForItsFieldsButKeepsNoBlock) {
    test::TempFolder folder;
    test::writeBmp(test::setFile(folder, '0'), test::logoPicture(6, 4, 0x010203, 0x707070));
    ScriptArguments arguments(test::setFile(folder, '0'), {1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    test::InstancePtr instance = test::makeInstance();
    applyConfigArguments(*instance, arguments.values);
    EXPECT_EQ(instance->maskWidth, 6);
    EXPECT_EQ(instance->blackKey.blue, 3);
    EXPECT_EQ(instance->blackBitmap.fileBlock, nullptr);
    EXPECT_EQ(instance->interpBitmap.fileBlock, nullptr);
}

struct ConfigParseCase {
    const char* name;
    std::string line;
    std::string error;  // empty: accepted
};

class ConfigLineParsing : public testing::TestWithParam<ConfigParseCase> {};

TEST_P(ConfigLineParsing, AcceptsTheEditorsSyntaxOnly) {
    cli::ConfigArguments parsed{};
    const std::string error = cli::parseConfigLine(GetParam().line, parsed);
    // An accepted line must give no message at all, while a refused one only has to contain the
    // expected part, so the rest of the wording can change freely.
    if (GetParam().error.empty()) {
        EXPECT_EQ(error, "");
    } else {
        EXPECT_NE(error.find(GetParam().error), std::string::npos) << error;
    }
}

// Holds the 14 integers with the comma before them and the closing parenthesis, so a case only has
// to supply the call up to the path.
const std::string kTail = ",0, 0, 0, 0, 0, 0, 0, 0, 0, 661800, 332810, 230, 0, 10)";

// Arguments are counted from 1 with the path as the first, so a line with a path and two integers
// lacks argument 4. 4294967296 is 2 to the power of 32 and would wrap to 0 if it were merely cut
// to 32 bits. The case with an extra argument removes the closing parenthesis from the shared tail
// before adding one more number.
INSTANTIATE_TEST_SUITE_P(
    Lines, ConfigLineParsing,
    testing::Values(
        ConfigParseCase{"Plain", "Config(\"a0.bmp\"" + kTail, ""},
        ConfigParseCase{"EditorObjectPath", "VirtualDub.video.filters.instance[0].Config(\"a0.bmp\"" + kTail + ";", ""},
        ConfigParseCase{"QuoteEscape", "Config(\"say \\\"hi\\\"0.bmp\"" + kTail, "contains a double quote"},
        ConfigParseCase{"BadEscape", "Config(\"a\\n0.bmp\"" + kTail, "backslash before 'n'"},
        ConfigParseCase{"MissingArgument", "Config(\"a0.bmp\",0, 0)", "argument 4 is missing"},
        ConfigParseCase{"ExtraArgument", "Config(\"a0.bmp\"" + kTail.substr(0, kTail.size() - 1) + ", 5)",
                        "too many arguments"},
        ConfigParseCase{"OutOfRange", "Config(\"a0.bmp\",0, 0, 4294967296, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)",
                        "argument 4 is out of the 32-bit range"},
        ConfigParseCase{"NotANumber", "Config(\"a0.bmp\",0, x, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)",
                        "argument 3 must be an integer"},
        ConfigParseCase{"UnclosedString", "Config(\"a0.bmp", "no closing double quote"},
        ConfigParseCase{"LongString", "Config(\"" + std::string(2000, 'a') + "\"" + kTail, "2000 characters"},
        ConfigParseCase{"NotACall", "Other(1)", "not a Config(...) call"},
        ConfigParseCase{"TrailingText", "Config(\"a0.bmp\"" + kTail + " x", "unexpected text"}),
    [](const testing::TestParamInfo<ConfigParseCase>& p) { return std::string(p.param.name); });

// The editor registers the module through its function table.
FilterDefinition* acceptedDefinition = nullptr;
// Keeps the definition for the test to inspect and returns it as the sign of success. A size other
// than 72 returns null, the same answer as a refusal.
FilterDefinition* VD_CDECL acceptRegistration(FilterModule*, FilterDefinition* definition, int size) {
    return size == 72 ? (acceptedDefinition = definition) : nullptr;
}
FilterDefinition* VD_CDECL refuseRegistration(FilterModule*, FilterDefinition*, int) { return nullptr; }
void VD_CDECL ignoreRemoval(FilterDefinition*) {}

TEST(ModuleEntryPoints, RegistrationWritesTheVersions) {
    FilterFunctions functions{acceptRegistration, ignoreRemoval, {}};
    FilterModule module{};
    // Starting at -1 shows whether the entry point wrote the versions at all.
    int version = -1;
    int compatible = -1;
    EXPECT_EQ(VirtualdubFilterModuleInit2(&module, &functions, &version, &compatible), 0);
    EXPECT_EQ(version, 6);
    EXPECT_EQ(compatible, 4);
    ASSERT_EQ(acceptedDefinition, &filterDefinition);
    EXPECT_STREQ(acceptedDefinition->name, "Vanisk (0.5)");
    EXPECT_STREQ(acceptedDefinition->description, "That logo has ceased to be!");
    EXPECT_EQ(acceptedDefinition->instanceDataSize, static_cast<int32_t>(sizeof(FilterInstance)));
    EXPECT_STREQ(acceptedDefinition->script->functions[0].name, "Config");
    // After the leading 0 for the result come an s for the path and one i for each integer, so the
    // string must change along with the argument list.
    EXPECT_STREQ(acceptedDefinition->script->functions[0].argumentList, "0siiiiiiiiiiiiii");
    // An entry without a function ends the table.
    EXPECT_EQ(acceptedDefinition->script->functions[1].function, nullptr);
    // Called without an activation, describe must leave the text buffer as it is.
    char description[8] = "keep";
    acceptedDefinition->describe(nullptr, nullptr, description);
    EXPECT_STREQ(description, "keep");
    VirtualdubFilterModuleDeinit(&module, &functions);
}

// The editor's refusal has to reach the return value, and the two outputs must stay untouched.
TEST(ModuleEntryPoints, RefusedRegistrationLeavesTheVersions) {
    FilterFunctions functions{refuseRegistration, ignoreRemoval, {}};
    FilterModule module{};
    int version = -1;
    int compatible = -1;
    EXPECT_EQ(VirtualdubFilterModuleInit2(&module, &functions, &version, &compatible), 1);
    EXPECT_EQ(version, -1);
    EXPECT_EQ(compatible, -1);
}

// The editor clones filter chains by copying instance records byte for byte
// and drops unstarted instances without a call. Each copy must then live on
// its own: no block may be shared (the sanitizer build catches a double free).
TEST(InstanceRecord, ByteCopyOfAConfiguredInstanceLivesIndependently) {
    test::TempFolder folder;
    test::writeBmp(test::setFile(folder, '0'), test::logoPicture(6, 5, 0, 0));
    test::Picture mask(6, 5, 0);
    mask.at(2, 2) = 0xffffff;
    test::writeBmp(test::setFile(folder, '2'), mask);

    cli::PluginModule plugin(cli::linkedPluginEntryPoints());
    cli::HostInstance original(plugin);
    cli::ConfigArguments arguments{test::setFile(folder, '0'), {1, 1, 2, 1, 0, 0, 0, 0, 0, 661800, 332810, 230, 0, 10}};
    // Configuring comes before the copy, so the copied bytes include everything the set's loading
    // left in the record.
    original.applyConfig(arguments);
    const auto& record = *static_cast<const FilterInstance*>(original.record());
    ASSERT_EQ(record.interpMaskKind, 1);
    // This is what makes the byte copy possible: a block held here would be owned by both records
    // and freed twice.
    ASSERT_EQ(record.blackBitmap.fileBlock, nullptr);

    // The copy is made before either instance is started, so each start has to allocate its own
    // mask; equal pointers below would mean a shared one.
    cli::HostInstance copy(cli::HostInstance::ByteCopy{}, original);
    ASSERT_EQ(copy.start(16, 16), 0);
    ASSERT_EQ(original.start(16, 16), 0);
    EXPECT_NE(static_cast<FilterInstance*>(copy.record())->keepMask, record.keepMask);
    // Ends and restarts the copy while the original is still running, then ends the original
    // first. A block shared between them would be freed while still in use.
    copy.end();
    // The third integer is the logo's column, moved from 2 to 5.
    arguments.integers[2] = 5;
    copy.applyConfig(arguments);
    ASSERT_EQ(copy.start(16, 16), 0);
    original.end();
    EXPECT_EQ(static_cast<FilterInstance*>(copy.record())->logoX, 5);
}

}  // namespace
}  // namespace vanisk

namespace vanisk {
namespace {

// The dialog and a script line may reload the set while the preview keeps
// the instance started; a set of another size must not meet the old tables.
TEST(ScriptLine, ConfigOnAStartedInstancePassesFramesUntilTheNextStart) {
    // Both sets fit the 16 x 16 frame, so only the change from 4 x 4 to 12 x 12 is under test.
    test::TempFolder folder;
    test::writeBmp(test::setFile(folder, '0'), test::logoPicture(4, 4, 0, 0));
    test::writeBmp(test::setFile(folder, '0', "big"), test::logoPicture(12, 12, 0, 0));
    cli::PluginModule plugin(cli::linkedPluginEntryPoints());
    cli::HostInstance instance(plugin);
    cli::ConfigArguments arguments{test::setFile(folder, '0'), {1, 2, 0, 0, 0, 0, 0, 0, 0, 661800, 332810, 230, 0, 10}};
    instance.applyConfig(arguments);
    ASSERT_EQ(instance.start(16, 16), 0);

    arguments.path = test::setFile(folder, '0', "big");
    // There is no end before this call, so the instance still has what its start prepared for the
    // 4 x 4 set.
    instance.applyConfig(arguments);
    // 256 pixels make up the 16 x 16 frame. The destination starts out different from the source,
    // so equality proves that the run copied the frame.
    std::vector<uint32_t> source(256, 0x00406080);
    std::vector<uint32_t> destination(256, 0);
    instance.run(source.data(), destination.data(), 0);
    EXPECT_EQ(destination, source);
    // Starting again without an end in between must work and take up the larger set.
    ASSERT_EQ(instance.start(16, 16), 0);
    EXPECT_EQ(static_cast<FilterInstance*>(instance.record())->maskWidth, 12);
}

}  // namespace
}  // namespace vanisk
