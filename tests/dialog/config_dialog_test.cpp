/*
 * Drives a ConfigDialog over a filter instance through fake controls and a recording preview. A
 * test sets fields on the instance, opens the dialog so that they reach the controls, then types,
 * drags or clicks, and reads back the field, the control and the ordered preview calls. Taking the
 * calls empties the list, so a check sees just what happened since the last one. The defaults
 * table is a global, so the fixture resets it around each test. One late test hooks the real end
 * and start callbacks to the preview's stop and restart, to check who owns the loaded blocks.
 */
#include <gtest/gtest.h>

#include "tables/startup_tables.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>

#include "filter/start_end_callbacks.h"
#include "filter/config_callback.h"
#include "dialog/config_dialog.h"
#include "dialog/dialog_ids.h"
#include "filter/init_callback.h"
#include "filter/module_defaults.h"
#include "platform/platform.h"
#include "support/fake_dialog_controls.h"
#include "support/recording_preview.h"
#include "support/test_support.h"

namespace vanisk {
namespace {

using test::FakeDialogControls;
using test::Picture;
using test::RecordingPreview;
namespace ids = dialog_ids;

// The boxes behind t1, t2, t3, b2, b3 and sceneChange. They are greyed together when alpha is 255
// and enabled together below it.
constexpr int kInterpolationBoxes[] = {1025, 1026, 1027, 1028, 1029, 1022};

// Every write of a box runs its response twice (EN_UPDATE and EN_CHANGE).
constexpr const char* kRefreshBox = "refresh refresh";
// The boxes for bb, feather and whiteLevel answer with a stop and a restart instead of a refresh,
// so one write of such a box records the pair twice.
constexpr const char* kRestartBox = "stop restart stop restart";

// Puts one space between parts but none before the first or around an empty part, so the result
// matches the recorder's text, where single spaces separate the calls.
std::string joined(std::initializer_list<std::string> parts) {
    std::string all;
    for (const std::string& part : parts) all += (all.empty() || part.empty() ? "" : " ") + part;
    return all;
}

// A black bitmap whose key is grey 16 and whose largest channel excess is `deviation`.
Picture blackBitmap(int deviation) {
    // The other pixels equal the key exactly, so the single pixel set below decides the deviation.
    Picture picture(6, 5, 0x101010);
    // Red becomes 16 + deviation while green and blue are 5, below the key, so they add no excess.
    // With deviation 40 the pixel is 0x380505, red 56 against key 16. The value must stay at or
    // below 239, or red would run past its eight bits.
    picture.at(2, 2) = static_cast<uint32_t>(0x10 + deviation) << 16 | 0x0505;
    return picture;
}

// The member order matters: the dialog is built on the instance and the controls on the dialog, so
// each must be declared after what it refers to. Destruction then runs the other way round, and
// nothing outlives its target.
class ConfigDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Done before the test body as well as after it, so a test may edit the global table
        // freely and still start from the built-in values.
        moduleDefaults = kBuiltInDefaults;
        applyModuleDefaults(*instance, kBuiltInDefaults);
        instance->previewInterface = &preview;
    }
    void TearDown() override { moduleDefaults = kBuiltInDefaults; }

    // Opens the dialog and forgets what the start called.
    void open() {
        // Opening fills the boxes, and each fill runs the box's response and records calls.
        // Dropping them here lets a test compare only the calls of its own action.
        EXPECT_TRUE(controls.open());
        preview.takeCalls();
    }

    // True when all six boxes have the given state. allShown(false) therefore means that every box
    // is disabled, not merely that some box is.
    bool allShown(bool enabled) {
        for (const int id : kInterpolationBoxes) {
            if (controls.shownEnabled(id) != enabled) return false;
        }
        return true;
    }

    // Chooses the file through Browse.
    void browse(const std::string& path) {
        // The answer has to be in place before the click, because the click itself runs the
        // chooser and the load that follows. The click answers false, as other commands here do
        // apart from OK, Cancel and Help.
        controls.nextChosenFile = path;
        EXPECT_FALSE(controls.click(ids::kBrowse));
    }

    test::InstancePtr instance = test::makeInstance();
    RecordingPreview preview;
    ConfigDialog dialog{*instance};
    FakeDialogControls controls{dialog};
    test::TempFolder folder;
};

TEST_F(ConfigDialogTest, StartShowsEverySettingAndRunsEachBoxResponse) {
    instance->logoX = 620;
    instance->logoY = 30;
    instance->alpha = 200;
    // The largest unsigned value must appear as 4294967295, not -1. Filling the box also runs its
    // response, which reads the text back into the field, so the field is checked again below to
    // prove that the round trip loses nothing.
    instance->startFrame = 4294967295u;  // -1 from a script line
    instance->endFrame = 900;
    instance->debugOutput = 1;
    instance->side = kSideWest;
    std::snprintf(instance->bitmapPath, sizeof instance->bitmapPath, "C:\\logos\\news0.bmp");

    EXPECT_TRUE(controls.open());
    EXPECT_EQ(controls.text(ids::kBitmapPath), "C:\\logos\\news0.bmp");
    EXPECT_TRUE(controls.checked(ids::kDebugOutput));
    // The slider ranges are fixed limits, 800 by 600 for the position and 255 for alpha. The
    // steppers and the position taken from a file name are held to the same limits.
    EXPECT_EQ(controls.range(ids::kXSlider), (std::pair<int, int>{0, 800}));
    EXPECT_EQ(controls.range(ids::kYSlider), (std::pair<int, int>{0, 600}));
    EXPECT_EQ(controls.range(ids::kAlphaSlider), (std::pair<int, int>{0, 255}));
    EXPECT_EQ(controls.position(ids::kXSlider), 620);
    EXPECT_EQ(controls.position(ids::kYSlider), 30);
    EXPECT_EQ(controls.position(ids::kAlphaSlider), 200);
    EXPECT_EQ(controls.text(ids::kXText), "620");
    EXPECT_EQ(controls.text(ids::kYText), "30");
    EXPECT_EQ(controls.text(ids::kAlphaText), "200");
    EXPECT_EQ(controls.text(ids::kStartFrame), "4294967295");
    EXPECT_EQ(instance->startFrame, 4294967295u);
    EXPECT_EQ(controls.text(ids::kEndFrame), "900");
    // These four were not set above, so they show the built-in defaults the fixture applied.
    EXPECT_EQ(controls.text(ids::kThreshold1), "10");
    EXPECT_EQ(controls.text(ids::kFeather), "8");
    EXPECT_EQ(controls.text(ids::kWhiteLevel), "230");
    EXPECT_EQ(controls.text(ids::kNoiseLevel), "2");
    EXPECT_TRUE(controls.checked(ids::kSideWest));
    EXPECT_FALSE(controls.checked(ids::kSideNone));
    EXPECT_TRUE(allShown(true));
    EXPECT_EQ(preview.boundButton, test::fakeWindowOf(ids::kShowPreview));
    // Box order 1006 1003 1010 1011 1022 1025 1026 1027 1028 1029 1023 1039 1024 1038, then the button.
    EXPECT_EQ(preview.takeCalls(),
              joined({kRefreshBox, kRefreshBox, kRefreshBox, kRefreshBox, kRefreshBox, kRefreshBox, kRefreshBox,
                      kRefreshBox, kRefreshBox, kRefreshBox, kRestartBox, kRestartBox, kRestartBox, kRefreshBox,
                      "bind"}));
}

// Sides 0 to 4 each select one button, with 0 on the last id, 1034. A value outside that range,
// such as 7 or -1, must leave all five clear instead of falling back to one of them.
TEST_F(ConfigDialogTest, StartSelectsTheRadioButtonOfTheSide) {
    const struct {
        int32_t side;
        int selected;  // 0: none
    } cases[] = {{0, 1034}, {1, 1030}, {2, 1031}, {3, 1032}, {4, 1033}, {7, 0}, {-1, 0}};
    for (const auto& c : cases) {
        // A new instance, dialog and set of controls for each case, so a button checked by an
        // earlier side cannot still be checked in this one.
        auto other = test::makeInstance();
        applyModuleDefaults(*other, kBuiltInDefaults);
        other->side = c.side;
        ConfigDialog otherDialog(*other);
        FakeDialogControls otherControls(otherDialog);
        otherControls.open();
        for (const int button : {1030, 1031, 1032, 1033, 1034}) {
            EXPECT_EQ(otherControls.checked(button), button == c.selected) << "side " << c.side << " button " << button;
        }
    }
}

// Mode 0 shows no key, mode 1 shows the black key and invites a white level, and any other mode
// tried, 2 or 5, shows both keys. The white level box is enabled in mode 1 alone. An unknown mask
// kind such as 9 reads as N/A.
TEST_F(ConfigDialogTest, KeyTextsFollowTheModes) {
    const struct {
        int32_t correctionMode;
        int32_t interpMaskKind;
        const char* black;
        const char* white;
        bool whiteLevelShown;
        const char* interp;
    } cases[] = {
        {0, 0, "N/A", "N/A", false, "N/A"},
        {1, 2, "(1,2,3)", "Enter \\/", true, "<- Using Black"},
        {2, 1, "(1,2,3)", "(4,5,6)", false, "(7,8,9)"},
        {0, 3, "N/A", "N/A", false, "Experimental"},
        {5, 9, "(1,2,3)", "(4,5,6)", false, "N/A"},
    };
    // The nine key channels all differ, so a text built from the wrong key or in the wrong channel
    // order fails. Fresh controls make sure the texts come from this opening and not from the
    // previous case.
    for (const auto& c : cases) {
        instance->correctionMode = c.correctionMode;
        instance->interpMaskKind = c.interpMaskKind;
        instance->blackKey = {1, 2, 3};
        instance->whiteKey = {4, 5, 6};
        instance->interpKey = {7, 8, 9};
        FakeDialogControls fresh(dialog);
        fresh.open();
        EXPECT_EQ(fresh.text(ids::kBlackKeyText), c.black) << c.correctionMode;
        EXPECT_EQ(fresh.text(ids::kWhiteKeyText), c.white) << c.correctionMode;
        EXPECT_EQ(fresh.shownEnabled(ids::kWhiteLevel), c.whiteLevelShown) << c.correctionMode;
        EXPECT_EQ(fresh.text(ids::kInterpKeyText), c.interp) << c.interpMaskKind;
    }
}

// The greyed state has to be set on opening too, not just when the slider moves. Feather is
// outside the group and stays enabled.
TEST_F(ConfigDialogTest, AlphaOf255ShowsTheInterpolationBoxesDisabledAtStart) {
    instance->alpha = 255;
    open();
    EXPECT_TRUE(allShown(false));
    EXPECT_TRUE(controls.shownEnabled(ids::kFeather));
}

TEST_F(ConfigDialogTest, NumberBoxesStoreWhatIsTypedAndAskThePreview) {
    open();
    // Exactly one of the two member pointers is set in a row, because the frame fields are
    // unsigned and the others signed.
    const struct {
        int id;
        const char* typed;
        uint32_t FilterInstance::*unsignedField;
        int32_t FilterInstance::*signedField;
        uint32_t expected;
        const char* calls;
    } cases[] = {
        {1003, "17", &FilterInstance::startFrame, nullptr, 17, kRefreshBox},
        {1010, "4294967295", &FilterInstance::endFrame, nullptr, 4294967295u, kRefreshBox},
        {1011, "3", &FilterInstance::fadeIn, nullptr, 3, kRefreshBox},
        {1006, "4", &FilterInstance::fadeOut, nullptr, 4, kRefreshBox},
        {1025, "11", nullptr, &FilterInstance::t1, 11, kRefreshBox},
        {1026, "26", nullptr, &FilterInstance::t2, 26, kRefreshBox},
        {1027, "41", nullptr, &FilterInstance::t3, 41, kRefreshBox},
        {1028, "6", nullptr, &FilterInstance::b2, 6, kRefreshBox},
        {1029, "21", nullptr, &FilterInstance::b3, 21, kRefreshBox},
        {1023, "12", nullptr, &FilterInstance::bb, 12, kRestartBox},
        {1024, "5", nullptr, &FilterInstance::feather, 5, kRestartBox},
        {1039, "200", nullptr, &FilterInstance::whiteLevel, 200, kRestartBox},
        {1022, "33", nullptr, &FilterInstance::sceneChange, 33, kRefreshBox},
        {1038, "four", nullptr, &FilterInstance::noiseLevel, 0, kRefreshBox},
        {1038, "-3", nullptr, &FilterInstance::noiseLevel, 0, kRefreshBox},
        {1025, "", nullptr, &FilterInstance::t1, 0, kRefreshBox},
        {1025, "4294967296", nullptr, &FilterInstance::t1, 0, kRefreshBox},
    };
    // The last rows cover text that is no usable number: a word, a negative number, an empty box
    // and 4294967296, one more than 32 bits hold. Each stores 0 and still runs the box's response.
    // 4294967295 is the largest value kept as typed.
    for (const auto& c : cases) {
        EXPECT_FALSE(controls.type(c.id, c.typed));
        // Both kinds are compared as unsigned. A stored -3 would turn into 4294967293 here and
        // fail against the expected 0.
        const uint32_t stored = c.unsignedField != nullptr ? (*instance).*c.unsignedField
                                                           : static_cast<uint32_t>((*instance).*c.signedField);
        EXPECT_EQ(stored, c.expected) << c.id << " '" << c.typed << "'";
        EXPECT_EQ(preview.takeCalls(), c.calls) << c.id;
    }
}

TEST_F(ConfigDialogTest, PositionSlidersMoveThePositionOnlyWhenItChanges) {
    open();
    controls.drag(ids::kXSlider, 300);
    EXPECT_EQ(instance->logoX, 300);
    EXPECT_EQ(controls.text(ids::kXText), "300");
    EXPECT_EQ(preview.takeCalls(), "refresh");
    // A scroll message that leaves the slider where the field already is must not refresh the
    // preview again.
    controls.drag(ids::kXSlider, 300);
    EXPECT_EQ(preview.takeCalls(), "");
    controls.drag(ids::kYSlider, 599);
    EXPECT_EQ(instance->logoY, 599);
    EXPECT_EQ(controls.text(ids::kYText), "599");
    EXPECT_EQ(preview.takeCalls(), "refresh");
    EXPECT_FALSE(dialog.scroll(controls, 4711));  // some other control's scroll message
    EXPECT_EQ(preview.takeCalls(), "");
}

// Covers both directions across the limit: 255 disables the group and 254 enables it again. The
// enabling and disabling add no preview call of their own, so each move records one refresh.
TEST_F(ConfigDialogTest, AlphaSliderAt255ShowsTheInterpolationBoxesDisabled) {
    open();
    controls.drag(ids::kAlphaSlider, 255);
    EXPECT_EQ(instance->alpha, 255);
    EXPECT_EQ(controls.text(ids::kAlphaText), "255");
    EXPECT_TRUE(allShown(false));
    EXPECT_EQ(preview.takeCalls(), "refresh");
    controls.drag(ids::kAlphaSlider, 254);
    EXPECT_EQ(instance->alpha, 254);
    EXPECT_TRUE(allShown(true));
    EXPECT_EQ(preview.takeCalls(), "refresh");
}

TEST_F(ConfigDialogTest, SteppersMoveByOneWithinTheSliderLimits) {
    // Each row gives the button, the field, its value before and after one click, and the slider
    // and text that must follow. Rows that start at a limit expect no change.
    const struct {
        int button;
        int32_t FilterInstance::*field;
        int32_t before;
        int32_t after;
        int slider;
        int text;
    } cases[] = {
        {1019, &FilterInstance::logoX, 799, 800, 1013, 1015}, {1019, &FilterInstance::logoX, 800, 800, 1013, 1015},
        {1018, &FilterInstance::logoX, 1, 0, 1013, 1015},     {1018, &FilterInstance::logoX, 0, 0, 1013, 1015},
        {1017, &FilterInstance::logoY, 599, 600, 1012, 1014}, {1017, &FilterInstance::logoY, 600, 600, 1012, 1014},
        {1016, &FilterInstance::logoY, 1, 0, 1012, 1014},     {1016, &FilterInstance::logoY, 0, 0, 1012, 1014},
        // Beyond a limit (from the defaults file): only ever back toward the range.
        {1019, &FilterInstance::logoX, 900, 900, 1013, 1015}, {1018, &FilterInstance::logoX, 900, 899, 1013, 1015},
        {1018, &FilterInstance::logoX, -5, -5, 1013, 1015},   {1019, &FilterInstance::logoX, -5, -4, 1013, 1015},
    };
    // The field is written directly and the dialog opened again, so the controls start from this
    // row's value. Opening must not pull an out-of-range value into range, or the rows starting at
    // 900 and -5 would give other results.
    for (const auto& c : cases) {
        (*instance).*c.field = c.before;
        open();
        EXPECT_FALSE(controls.click(c.button));
        EXPECT_EQ((*instance).*c.field, c.after) << c.button << " from " << c.before;
        // A click that changes nothing must not refresh the preview.
        const bool moved = c.after != c.before;
        EXPECT_EQ(preview.takeCalls(), moved ? "refresh" : "") << c.button << " from " << c.before;
        if (moved) {
            // The text shows the true value even where the slider cannot: after 900 steps down to
            // 899 the text reads 899 while the slider stands at 800, and after -5 steps up to -4
            // the slider stands at 0.
            EXPECT_EQ(controls.text(c.text), std::to_string(c.after));
            // A trackbar keeps its position inside its range.
            EXPECT_EQ(controls.position(c.slider), std::clamp(c.after, 0, c.slider == 1013 ? 800 : 600));
        }
    }
}

// The fake checks whatever the dialog tells it to, so the old button has to be cleared explicitly
// and is tested along with the new one.
TEST_F(ConfigDialogTest, RadioButtonSelectsTheSideAndClearsTheOthers) {
    instance->side = kSideNorth;
    open();
    EXPECT_FALSE(controls.click(ids::kSideEast));
    EXPECT_EQ(instance->side, kSideEast);
    EXPECT_TRUE(controls.checked(ids::kSideEast));
    EXPECT_FALSE(controls.checked(ids::kSideNorth));
    EXPECT_EQ(preview.takeCalls(), "refresh");
    EXPECT_FALSE(controls.click(ids::kSideNone));
    EXPECT_EQ(instance->side, kSideNone);
    EXPECT_FALSE(controls.checked(ids::kSideEast));
}

TEST_F(ConfigDialogTest, DebugOutputFollowsTheCheckBox) {
    open();
    controls.click(ids::kDebugOutput);
    EXPECT_EQ(instance->debugOutput, 1);
    controls.click(ids::kDebugOutput);
    EXPECT_EQ(instance->debugOutput, 0);
    EXPECT_EQ(preview.takeCalls(), "refresh refresh");
}

TEST_F(ConfigDialogTest, ZeroClearsTheBlursOnly) {
    // Values away from the defaults of their fields, so that a click which restored defaults
    // instead of clearing the blurs would show. t2 and t3 keep the defaults 25 and 40.
    instance->t1 = 11;
    instance->feather = 3;
    open();
    EXPECT_FALSE(controls.click(ids::kZero));
    EXPECT_EQ(instance->b2, 0);
    EXPECT_EQ(instance->b3, 0);
    EXPECT_EQ(instance->bb, 0);
    EXPECT_EQ(controls.text(ids::kBlur2), "0");
    EXPECT_EQ(controls.text(ids::kBlur3), "0");
    EXPECT_EQ(controls.text(ids::kBitmapBlur), "0");
    EXPECT_EQ(instance->t1, 11);
    EXPECT_EQ(instance->t2, 25);
    EXPECT_EQ(instance->t3, 40);
    EXPECT_EQ(instance->feather, 3);
    // Writing the three boxes runs their own responses first, and bb's box already restarts twice.
    // The button then adds one more restart, three in all.
    EXPECT_EQ(preview.takeCalls(), joined({kRefreshBox, kRefreshBox, kRestartBox, "stop restart"}));
}

TEST_F(ConfigDialogTest, DefaultsBringBackThresholdsBlursAndFeatherFromTheModuleTable) {
    // The table is edited to differ from the built-in values, which shows that the button reads
    // the current module table: 21 comes from the edit, while t2 returns from 1 to the unedited
    // 25.
    moduleDefaults.t1 = 21;
    moduleDefaults.b3 = 7;
    moduleDefaults.feather = 2;
    moduleDefaults.scene = 99;
    instance->t2 = 1;
    instance->bb = 1;
    instance->sceneChange = 44;
    instance->noiseLevel = 9;
    open();
    EXPECT_FALSE(controls.click(ids::kDefaults));
    EXPECT_EQ(instance->t1, 21);
    EXPECT_EQ(instance->t2, 25);
    EXPECT_EQ(instance->b3, 7);
    EXPECT_EQ(instance->bb, 10);
    EXPECT_EQ(instance->feather, 2);
    EXPECT_EQ(controls.text(ids::kThreshold1), "21");
    EXPECT_EQ(controls.text(ids::kFeather), "2");
    // The scene value 99 in the table must not reach the instance. The button leaves the scene
    // change and the noise level as the user set them.
    EXPECT_EQ(instance->sceneChange, 44);
    EXPECT_EQ(instance->noiseLevel, 9);
    // Boxes 1028 1029 1023 1025 1026 1027 1024, then the restart of its own.
    EXPECT_EQ(preview.takeCalls(), joined({kRefreshBox, kRefreshBox, kRestartBox, kRefreshBox, kRefreshBox,
                                           kRefreshBox, kRestartBox, "stop restart"}));
}

TEST_F(ConfigDialogTest, ShowPreviewTogglesWithTheDialogWindow) {
    open();
    EXPECT_FALSE(controls.click(ids::kShowPreview));
    EXPECT_EQ(preview.takeCalls(), "toggle");
    // Id 0 stands for the dialog's own window here, whereas the start bound the preview to the
    // button's window.
    EXPECT_EQ(preview.toggledWith, test::fakeWindowOf(0));
}

// The dialog ends with 0 for OK and 1 for Cancel, the same 1 that the callback test further down
// expects. Help opens a single document and, like the other two, leaves the preview alone.
TEST_F(ConfigDialogTest, OkCancelAndHelpAnswerTrue) {
    open();
    EXPECT_TRUE(controls.click(ids::kOk));
    EXPECT_EQ(controls.endResult, 0);
    EXPECT_TRUE(controls.click(ids::kCancel));
    EXPECT_EQ(controls.endResult, 1);
    EXPECT_TRUE(controls.click(ids::kHelp));
    char hostFolder[1024];
    ASSERT_TRUE(platform::hostFolder(hostFolder, sizeof hostFolder));
    ASSERT_EQ(controls.openedDocuments.size(), 1u);
    EXPECT_EQ(controls.openedDocuments[0], std::string(hostFolder) + "plugins/vanisk/Vanisk.html");
    EXPECT_EQ(preview.takeCalls(), "");
}

TEST_F(ConfigDialogTest, CancelledFileChooserChangesNothing) {
    std::snprintf(instance->bitmapPath, sizeof instance->bitmapPath, "old0.bmp");
    open();
    // Copied after opening, because opening itself runs responses that write fields. The byte
    // compare then covers the whole record, padding included, which works because both sides come
    // from the same bytes.
    const auto before = test::makeInstance();
    std::memcpy(static_cast<void*>(before.get()), instance.get(), sizeof(FilterInstance));
    // An empty choice is how the fake plays a cancelled chooser.
    controls.nextChosenFile.reset();
    EXPECT_FALSE(controls.click(ids::kBrowse));
    EXPECT_EQ(controls.fileChooserOpened, 1);
    EXPECT_EQ(std::memcmp(before.get(), instance.get(), sizeof(FilterInstance)), 0);
    EXPECT_EQ(controls.text(ids::kBitmapPath), "old0.bmp");
    EXPECT_EQ(preview.takeCalls(), "");
}

// A black bitmap without a white or mask sibling gives mode 1 and mask kind 2, so the black key
// serves for the interpolation as well. The position goes from the name to the fields, sliders and
// texts, and the whole choice costs one restart and no refresh.
TEST_F(ConfigDialogTest, FileChoiceTakesThePositionFromTheName) {
    const std::string path = folder.file("news_x_620_y_30_0.bmp");
    test::writeBmp(path, blackBitmap(10));
    open();
    browse(path);
    EXPECT_STREQ(instance->bitmapPath, path.c_str());
    EXPECT_EQ(controls.text(ids::kBitmapPath), path);
    EXPECT_EQ(instance->logoX, 620);
    EXPECT_EQ(instance->logoY, 30);
    EXPECT_EQ(controls.position(ids::kXSlider), 620);
    EXPECT_EQ(controls.position(ids::kYSlider), 30);
    EXPECT_EQ(controls.text(ids::kXText), "620");
    EXPECT_EQ(controls.text(ids::kYText), "30");
    EXPECT_EQ(instance->correctionMode, 1);
    EXPECT_EQ(instance->interpMaskKind, 2);
    EXPECT_EQ(controls.text(ids::kBlackKeyText), "(16,16,16)");
    EXPECT_EQ(controls.text(ids::kWhiteKeyText), "Enter \\/");
    EXPECT_EQ(controls.text(ids::kInterpKeyText), "<- Using Black");
    EXPECT_TRUE(controls.shownEnabled(ids::kWhiteLevel));
    // Outside start and end the record owns no block.
    EXPECT_EQ(instance->blackBitmap.fileBlock, nullptr);
    EXPECT_EQ(instance->interpBitmap.fileBlock, nullptr);
    EXPECT_EQ(preview.takeCalls(), "stop restart");
}

TEST_F(ConfigDialogTest, PositionFromTheNameIsLimitedToTheSliderRanges) {
    const struct {
        const char* name;
        int32_t x;
        int32_t y;
    } cases[] = {
        {"a_x_900_y_700_0.bmp", 800, 600}, {"a_x_-3_y_-1_0.bmp", 0, 0},  {"a_x_q_0.bmp", 0, 77},
        {"plain0.bmp", 55, 77},            {"a_y_12_0.bmp", 55, 12},     {"a_x_ 7_0.bmp", 7, 77},
    };
    // Start values 55 and 77 show which axis the name leaves alone. An axis that is named but
    // unreadable, as in _x_q, becomes 0, while an axis that is not named keeps its value. A space
    // before the number is skipped.
    for (const auto& c : cases) {
        instance->logoX = 55;
        instance->logoY = 77;
        open();
        browse(folder.file(c.name));  // the names need not exist: the position comes from the name alone
        EXPECT_EQ(instance->logoX, c.x) << c.name;
        EXPECT_EQ(instance->logoY, c.y) << c.name;
    }
}

// The search runs over the whole path and takes the first match, so the 12 in the folder name wins
// over the 620 in the file name.
TEST_F(ConfigDialogTest, FolderNameIsMatchedBeforeTheFileName) {
    open();
    browse("C:\\logos_x_12\\news_x_620_0.bmp");
    EXPECT_EQ(instance->logoX, 12);
}

TEST_F(ConfigDialogTest, StrengthProposalFollowsTheBlackDeviation) {
    const struct {
        int deviation;
        int32_t alpha;
        bool boxesShown;
    } cases[] = {{40, 255, false}, {80, 255, false}, {81, 254, true}, {120, 215, true}, {185, 150, true},
                 {200, 150, true}};
    // The results follow 255 + 80 - deviation, held between 150 and 255. Deviation 81 gives 254,
    // 120 gives 215, 185 gives exactly 150, and 200 would give 135 but stops at 150. Up to 80 the
    // result is 255, which greys the boxes.
    for (const auto& c : cases) {
        const std::string path = folder.file("dev" + std::to_string(c.deviation) + "_0.bmp");
        test::writeBmp(path, blackBitmap(c.deviation));
        // A value no case expects, so the proposal has to replace it.
        instance->alpha = 3;
        open();
        browse(path);
        EXPECT_EQ(instance->maxBlackDeviation, c.deviation);
        EXPECT_EQ(instance->alpha, c.alpha) << c.deviation;
        EXPECT_EQ(controls.position(ids::kAlphaSlider), c.alpha);
        EXPECT_EQ(controls.text(ids::kAlphaText), std::to_string(c.alpha));
        EXPECT_TRUE(allShown(c.boxesShown)) << c.deviation;
    }
}

TEST_F(ConfigDialogTest, StrengthProposalUsesTheModuleTolerance) {
    moduleDefaults.alphaTolerance = 0;
    moduleDefaults.alphaMinimum = 100;
    EXPECT_EQ(proposedAlpha(*instance, 0, 100), 255);  // mode 0, kind 0: P = 0 + 255 - 0
    instance->correctionMode = 1;
    instance->maxBlackDeviation = 120;
    // 255 + 0 - 120 = 135, which is above the minimum of 100 and so passes unchanged.
    EXPECT_EQ(proposedAlpha(*instance, 0, 100), 135);
    // The plain sum 2147483647 + 255 does not fit in 32 bits, so the limit of 255 must hold for
    // the largest tolerance too.
    EXPECT_EQ(proposedAlpha(*instance, INT32_MAX, 100), 255);  // no overflow
    instance->correctionMode = 0;
    instance->interpMaskKind = 3;
    // With a mask but no correction the proposal is 0, and the minimum of 150 does not lift it.
    EXPECT_EQ(proposedAlpha(*instance, 80, 150), 0);
}

TEST_F(ConfigDialogTest, MaskOnlyFileSetsAlphaZeroAndShowsTheBoxesEnabled) {
    const std::string path = folder.file("mask2.bmp");
    test::writeBmp(path, Picture(6, 5, 0x00ff00));
    // Starting from 255 has the boxes greyed, so the drop to 0 must enable them again.
    instance->alpha = 255;
    open();
    EXPECT_TRUE(allShown(false));
    browse(path);
    EXPECT_EQ(instance->correctionMode, 0);
    EXPECT_EQ(instance->interpMaskKind, 1);
    EXPECT_EQ(instance->alpha, 0);
    EXPECT_EQ(controls.position(ids::kAlphaSlider), 0);
    EXPECT_TRUE(allShown(true));
    EXPECT_EQ(controls.text(ids::kBlackKeyText), "N/A");
    EXPECT_EQ(controls.text(ids::kInterpKeyText), "(0,255,0)");
    EXPECT_FALSE(controls.shownEnabled(ids::kWhiteLevel));
}

// Choosing the file ending in 0 also picks up the one ending in 1 beside it. The white picture's
// channels differ, 250, 251 and 252, so swapped channels would show in the text.
TEST_F(ConfigDialogTest, WhiteSiblingShowsBothKeys) {
    test::writeBmp(folder.file("logo0.bmp"), blackBitmap(0));
    test::writeBmp(folder.file("logo1.bmp"), Picture(6, 5, 0xfafbfc));
    open();
    browse(folder.file("logo0.bmp"));
    EXPECT_EQ(instance->correctionMode, 2);
    EXPECT_EQ(controls.text(ids::kWhiteKeyText), "(250,251,252)");
    EXPECT_FALSE(controls.shownEnabled(ids::kWhiteLevel));
}

// A load that fails still stops and restarts the preview, and the dialog then shows the cleared
// modes instead of stale keys.
TEST_F(ConfigDialogTest, FailedLoadShowsWhatTheInstanceHolds) {
    open();
    browse(folder.file("missing1.bmp"));
    EXPECT_EQ(instance->correctionMode, 0);
    EXPECT_EQ(instance->interpMaskKind, 0);
    EXPECT_EQ(controls.text(ids::kBlackKeyText), "N/A");
    EXPECT_EQ(controls.text(ids::kInterpKeyText), "N/A");
    EXPECT_EQ(preview.takeCalls(), "stop restart");
}

// The preview's stop and restart, played as the editor plays them: the end
// and the start callback over the instance's activation.
struct PlayedHost {
    test::TestFrame source{64, 48};
    test::TestFrame destination{64, 48};
    FilterActivation activation{};
    // The hooks return nothing to the dialog, so a failed start is counted here and checked by the
    // test afterwards.
    int failedStarts = 0;

    // Static with a context pointer, because the recorder holds plain functions. The context must
    // be the PlayedHost itself, as the test sets it before the first call.
    static void stop(void* context) {
        auto* host = static_cast<PlayedHost*>(context);
        endCallback(&host->activation, nullptr);
    }
    static void restart(void* context) {
        auto* host = static_cast<PlayedHost*>(context);
        if (startCallback(&host->activation, nullptr) != 0) ++host->failedStarts;
    }
};

TEST_F(ConfigDialogTest, CancelAfterRestartsReleasesTheNewBlocksAndRestoresTheSettings) {
    // The two logos differ in deviation, 30 against 100, in the position in the name, and in the
    // mask sibling, so a mix of old and new state is noticed after the restore.
    test::writeBmp(folder.file("first0.bmp"), blackBitmap(30));
    test::writeBmp(folder.file("second_x_7_0.bmp"), blackBitmap(100));
    test::writeBmp(folder.file("second_x_7_2.bmp"), Picture(6, 5, 0));
    std::snprintf(instance->bitmapPath, sizeof instance->bitmapPath, "%s", folder.file("first0.bmp").c_str());
    PlayedHost host;
    host.activation = test::makeActivation(*instance, host.source, host.destination);
    preview.onStop = PlayedHost::stop;
    preview.onRestart = PlayedHost::restart;
    preview.hookContext = &host;
    // The preview is running: the instance is started and owns its blocks.
    ASSERT_EQ(startCallback(&host.activation, nullptr), 0);
    ASSERT_NE(instance->keepMask, nullptr);
    // A plain copy: its references go stale, so it must not release them.
    const auto snapshot = std::make_unique<FilterInstance>();
    std::memcpy(static_cast<void*>(snapshot.get()), instance.get(), sizeof(FilterInstance));

    open();  // the boxes 1023, 1039 and 1024 already restart once each
    browse(folder.file("second_x_7_0.bmp"));
    controls.click(ids::kZero);
    controls.type(ids::kFeather, "3");
    controls.drag(ids::kAlphaSlider, 9);
    EXPECT_EQ(host.failedStarts, 0);
    ASSERT_NE(instance->keepMask, nullptr);
    ASSERT_NE(instance->keepMask, snapshot->keepMask);  // rebuilt: the snapshot's tables are gone

    // Settings come back from the snapshot but its pointers must not: the blocks they name were
    // released by the restarts. The current blocks have to be released instead, which is why the
    // expected record below has none.
    restoreFromSnapshot(*instance, *snapshot);
    FilterInstance expected;
    std::memcpy(static_cast<void*>(&expected), snapshot.get(), sizeof expected);
    // Clearing the bitmaps and tables leaves a record with the old settings and no blocks. Any
    // pointer carried over from the snapshot would make the byte compare fail.
    expected.blackBitmap = expected.whiteBitmap = expected.interpBitmap = MaskBitmap{};
    visitStartupTables(expected, [](auto*& table) { table = nullptr; });
    expected.interiorEdgeCount = 0;  // derived with the tables
    EXPECT_EQ(std::memcmp(&expected, instance.get(), sizeof expected), 0);
    EXPECT_STREQ(instance->bitmapPath, folder.file("first0.bmp").c_str());
    // Back from the 7 in the browsed name, just as bb is back from the 0 that Zero gave it.
    EXPECT_EQ(instance->logoX, 0);
    EXPECT_EQ(instance->bb, 10);

    // The editor ends the preview's processing and may start again later.
    EXPECT_EQ(endCallback(&host.activation, nullptr), 0);
    ASSERT_EQ(startCallback(&host.activation, nullptr), 0);
    // 30 is the first logo's deviation and 100 the second's, so the new start really loaded the
    // restored path. Mask kind 2 likewise fits the first logo, which has no mask file.
    EXPECT_EQ(instance->maxBlackDeviation, 30);
    EXPECT_EQ(instance->interpMaskKind, 2);
    // The fixture's deleter releases what this start built.
}

TEST_F(ConfigDialogTest, WithoutAWindowSystemTheCallbackBehavesAsCancel) {
    // Outside Windows no dialog can be shown: the callback restores and answers 1.
    instance->previewInterface = nullptr;
    const auto before = test::makeInstance();
    std::memcpy(static_cast<void*>(before.get()), instance.get(), sizeof(FilterInstance));
    FilterActivation activation{};
    activation.filterData = instance.get();
    activation.preview = &preview;
    EXPECT_EQ(configCallback(&activation, nullptr, nullptr), 1);
    // The compare includes previewInterface, which was null before the call, so the preview given
    // by the activation must not be left in the record.
    EXPECT_EQ(std::memcmp(before.get(), instance.get(), sizeof(FilterInstance)), 0);
    EXPECT_EQ(preview.takeCalls(), "");
}

// Feather asks for a restart and the button for a toggle, so with a null preview both paths, and
// the binding at the start, must do without one while the typed value is still stored.
TEST_F(ConfigDialogTest, NoPreviewFromTheHostIsNoFault) {
    instance->previewInterface = nullptr;
    EXPECT_TRUE(controls.open());
    controls.type(ids::kFeather, "4");
    controls.click(ids::kShowPreview);
    EXPECT_EQ(instance->feather, 4);
}

}  // namespace
}  // namespace vanisk
