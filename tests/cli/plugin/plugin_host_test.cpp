/*
 * Runs the plug-in host against a fake filter compiled into the test, so no plug-in file is
 * needed. The init, start and end callbacks and the two module entry points append their names to
 * one log string, which the tests compare whole to check order and count. The run callback records
 * the frames it was given instead. This state lives in namespace variables because the callbacks
 * are plain functions, so the fixture resets what would leak from one test to the next. A module
 * has to outlive the instances made from it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "plugin/plugin_host.h"

namespace vanisk {
namespace {

// A throwaway plug-in that writes down what the host does to it. Its record
// holds two words: a start result to return and a mark written by init.
struct FakeRecord {
    // Init leaves this word alone, so a test that expects start to return 0 without setting it
    // relies on the host handing over a zeroed record.
    int32_t startResult;
    int32_t mark;
};

std::string calls;
const FilterDefinition* definitionSeen = nullptr;
FilterDefinition* registeredHandle = nullptr;
// Copies of the frame records, not of the pixels: rows still points into the host's buffers, so
// read through it only while the instance lives.
FrameRecord sourceSeen{};
FrameRecord destinationSeen{};
std::vector<uint32_t> destinationFirstPixels;  // what each run's destination held before it was written

// The first entry gets no leading space, so init followed by start reads exactly "init start".
void note(const char* call) { calls += calls.empty() ? call : std::string(" ") + call; }

int VD_CDECL fakeInit(FilterActivation* activation, const FilterFunctions*) {
    note("init");
    definitionSeen = activation->filter;
    // Only init writes this 7, so finding it in a record whose owner never ran init shows that the
    // bytes were copied.
    static_cast<FakeRecord*>(activation->filterData)->mark = 7;
    return 0;
}

int VD_CDECL fakeStart(FilterActivation* activation, const FilterFunctions*) {
    note("start");
    return static_cast<FakeRecord*>(activation->filterData)->startResult;
}

int VD_CDECL fakeEnd(FilterActivation*, const FilterFunctions*) {
    note("end");
    return 0;
}

// Copies the picture with the frames' own geometry, as a correct filter does.
int VD_CDECL fakeRun(const FilterActivation* activation, const FilterFunctions*) {
    sourceSeen = *activation->source;
    destinationSeen = *activation->destination;
    // Has to come before the copy loop, which would overwrite what the host left in the buffer.
    destinationFirstPixels.push_back(destinationSeen.rows[0]);
    for (int32_t row = 0; row < sourceSeen.height; ++row) {
        // The pitch counts bytes, hence the casts from pixel pointers. At width 33 each row copies
        // 132 of its 144 bytes and leaves the padding alone.
        std::memcpy(reinterpret_cast<uint8_t*>(destinationSeen.rows) + row * destinationSeen.pitch,
                    reinterpret_cast<const uint8_t*>(sourceSeen.rows) + row * sourceSeen.pitch,
                    static_cast<std::size_t>(sourceSeen.width) * 4);
    }
    return 0;
}

// The initialisers are positional and must follow the field order of FilterDefinition. The size
// given is that of FakeRecord, which the callbacks cast filterData to.
FilterDefinition fakeDefinition = {nullptr, nullptr, nullptr, "fake", "a fake", "tests", nullptr,
                                   static_cast<int32_t>(sizeof(FakeRecord)), fakeInit, nullptr, fakeRun, nullptr,
                                   nullptr, nullptr, fakeStart, fakeEnd, nullptr, nullptr};

int VD_CDECL fakeModuleInit(FilterModule* module, const FilterFunctions* functions, int*, int*) {
    note("module-init");
    // Each load overwrites the handle, so module-deinit gives back the one from the latest load. A
    // null handle turns into a non-zero result, which reports the failed init.
    registeredHandle = functions->registerFilter(module, &fakeDefinition, 72);
    return registeredHandle == nullptr ? 1 : 0;
}

void VD_CDECL fakeModuleDeinit(FilterModule*, const FilterFunctions* functions) {
    note("module-deinit");
    functions->removeFilter(registeredHandle);
}

class EditorHost : public testing::Test {
protected:
    void SetUp() override {
        calls.clear();
        definitionSeen = nullptr;
        destinationFirstPixels.clear();
    }
    cli::PluginEntryPoints fake{fakeModuleInit, fakeModuleDeinit};
};

// Constructing the module already loads and unloads it once. The second load waits for the first
// instance, the second instance adds only its own init, and the unload comes after both are gone.
TEST_F(EditorHost, LooksAtEachModuleAtStartUpAndLoadsItAgainForTheFirstInstance) {
    {
        cli::PluginModule module(fake);
        EXPECT_EQ(calls, "module-init module-deinit");
        cli::HostInstance first(module);
        cli::HostInstance second(module);
        EXPECT_EQ(calls, "module-init module-deinit module-init init init");
    }
    EXPECT_EQ(calls, "module-init module-deinit module-init init init module-deinit");
}

TEST_F(EditorHost, CallbacksSeeTheHostsCopyOfTheDefinitionNotThePluginsOwn) {
    cli::PluginModule module(fake);
    cli::HostInstance instance(module);
    ASSERT_NE(definitionSeen, nullptr);
    EXPECT_NE(definitionSeen, &fakeDefinition);
    EXPECT_NE(definitionSeen, registeredHandle);  // each instance has a copy of its own
    EXPECT_STREQ(definitionSeen->name, "fake");
    EXPECT_EQ(definitionSeen->run, fakeRun);
    EXPECT_NE(definitionSeen->module, nullptr);
    EXPECT_EQ(fakeDefinition.module, nullptr);  // the plug-in's record is never written
}

// The log holds two ends for three possible causes: the first explicit call, the repeated call
// that does nothing, and the destructor, which closes the second start.
TEST_F(EditorHost, AnEndFollowsEveryStartAlsoAFailedOne) {
    cli::PluginModule module(fake);
    {
        cli::HostInstance instance(module);
        static_cast<FakeRecord*>(instance.record())->startResult = 1;
        EXPECT_EQ(instance.start(4, 4), 1);
        instance.end();
        instance.end();  // once per start
        EXPECT_EQ(instance.start(4, 4), 1);
    }
    EXPECT_EQ(calls, "module-init module-deinit module-init init start end start end");
}

TEST_F(EditorHost, ClonesByAByteCopyAndDropsTheOriginalWithoutACallback) {
    cli::PluginModule module(fake);
    auto original = std::make_unique<cli::HostInstance>(module);
    static_cast<FakeRecord*>(original->record())->startResult = 5;
    // Clearing the log after the original's init means that an empty log below proves neither the
    // cloning nor the reset called back.
    calls.clear();
    cli::HostInstance clone(cli::HostInstance::ByteCopy{}, *original);
    // The original goes before the clone is read, so the clone must own its bytes. Both words are
    // then checked: the mark directly, the 5 through start.
    original.reset();
    EXPECT_EQ(calls, "");
    EXPECT_EQ(static_cast<FakeRecord*>(clone.record())->mark, 7);
    EXPECT_EQ(clone.start(4, 4), 5);
}

// The editor's bottom-up frames: the data pointer is the bottom row and the
// pitch is positive, each row padded to 16 bytes.
struct FrameCase {
    const char* name;
    int32_t width;
    // Expected bytes per row, width times 4 rounded up to a multiple of 16: 33 pixels take 132
    // bytes, padded to 144.
    std::ptrdiff_t pitch;
};

class EditorFrameLayout : public EditorHost, public testing::WithParamInterface<FrameCase> {};

TEST_P(EditorFrameLayout, AreBottomUpWithAPaddedPositivePitchInSeparateRecycledBuffers) {
    const FrameCase& frame = GetParam();
    constexpr int32_t kHeight = 3;
    cli::PluginModule module(fake);
    cli::HostInstance instance(module);
    ASSERT_EQ(instance.start(frame.width, kHeight), 0);
    const std::size_t pixels = static_cast<std::size_t>(frame.width) * kHeight;
    std::vector<std::vector<uint32_t>> outputs;
    for (uint32_t number = 0; number < 3; ++number) {
        std::vector<uint32_t> picture(pixels);
        // Frame number in the top byte, pixel index below it, so no two pixels of the three frames
        // are equal: pixel 5 of frame 2 is 0x02000005.
        for (std::size_t i = 0; i < pixels; ++i) picture[i] = number << 24 | static_cast<uint32_t>(i);
        std::vector<uint32_t> output(pixels);
        instance.run(picture.data(), output.data(), number);
        EXPECT_EQ(output, picture);
        EXPECT_EQ(sourceSeen.pitch, frame.pitch);
        EXPECT_EQ(destinationSeen.pitch, frame.pitch);
        EXPECT_NE(sourceSeen.rows, destinationSeen.rows);
        // The first stored row is the picture's bottom row.
        EXPECT_EQ(sourceSeen.rows[0], picture[pixels - static_cast<std::size_t>(frame.width)]);
        outputs.push_back(output);
    }
    // The third destination is the first one again, still holding its frame.
    ASSERT_EQ(destinationFirstPixels.size(), 3u);
    EXPECT_EQ(destinationFirstPixels[0], cli::kUnwrittenPixel);
    EXPECT_EQ(destinationFirstPixels[1], cli::kUnwrittenPixel);
    // Two destination buffers take turns, so run 2 gets the buffer of run 0. At width 4 the bottom
    // row starts at pixel 12 - 4 = 8.
    EXPECT_EQ(destinationFirstPixels[2], outputs[0][pixels - static_cast<std::size_t>(frame.width)]);
}

INSTANTIATE_TEST_SUITE_P(Widths, EditorFrameLayout,
                         testing::Values(FrameCase{"OnePixel", 1, 16}, FrameCase{"Four", 4, 16},
                                         FrameCase{"ThirtyThree", 33, 144}, FrameCase{"SixtyFour", 64, 256},
                                         FrameCase{"NinetySeven", 97, 400}),
                         [](const testing::TestParamInfo<FrameCase>& widthCase) { return std::string(widthCase.param.name); });

}  // namespace
}  // namespace vanisk
