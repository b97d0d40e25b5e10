// Dialog resource 101 as the module carries it: the template's header and
// every control with its id, class, style, text and place, in creation order.
#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "dialog_wine_cases.h"
#include "wine_test_support.h"

namespace vanisk::wine_test {

namespace {

// Styles are compared for equality further down, so each constant has to spell out every bit the
// template holds, these two included.
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
constexpr DWORD kNumberBox = kChild | WS_BORDER | WS_TABSTOP | ES_RIGHT | ES_AUTOHSCROLL;
// The same box without WS_TABSTOP: the Tab key passes it by, though it can still be clicked and
// typed into.
constexpr DWORD kNumberBoxNoTab = kChild | WS_BORDER | ES_RIGHT | ES_AUTOHSCROLL;
constexpr DWORD kDisplayCentred = kChild | WS_TABSTOP | ES_CENTER | ES_AUTOHSCROLL | ES_READONLY;
constexpr DWORD kDisplay = kChild | ES_LEFT | ES_AUTOHSCROLL | ES_READONLY;
constexpr DWORD kButton = kChild | WS_TABSTOP | BS_PUSHBUTTON;
// Every radio button starts a group of its own. The system clears other automatic radio buttons
// only within one group, so it does not clear these for each other; the dialog's code has to do
// that.
constexpr DWORD kRadio = kChild | WS_GROUP | BS_AUTORADIOBUTTON;
constexpr DWORD kLabel = kChild | SS_LEFT;
constexpr DWORD kLabelRight = kChild | SS_RIGHT;
constexpr DWORD kLabelCentre = kChild | SS_CENTER;
constexpr DWORD kGroupFrame = kChild | BS_GROUPBOX;
// TBS_HORZ is zero, so the horizontal sliders in the table name it only for the reader, while
// TBS_VERT adds a bit.
constexpr DWORD kSlider = kChild | WS_TABSTOP | TBS_NOTICKS;

struct ExpectedControl {
    int id;
    const char* className;
    DWORD style;
    const char* text;
    // In dialog units, as the template stores them, not in pixels.
    short x, y, width, height;
};

// Compared with the template by position, not by id, because many controls share the id -1. The
// order is therefore part of what is checked: it sets the tab order, and a control that moves
// makes the entries after it fail as well.
constexpr ExpectedControl kControls[] = {
    {1, "Button", kChild | WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON, "OK", 167, 270, 60, 18},
    {2, "Button", kButton, "Cancel", 228, 271, 46, 18},
    {9, "Button", kButton, "Help", 227, 290, 47, 17},
    {3, "Button", kButton, "Show preview", 168, 290, 59, 17},
    {1003, "Edit", kNumberBox, "", 127, 135, 27, 14},
    {1010, "Edit", kNumberBox, "", 127, 155, 27, 14},
    {1011, "Edit", kNumberBoxNoTab, "", 127, 175, 27, 14},
    {-1, "Static", kLabelRight, "Fade Out", 94, 198, 30, 8},
    {1002, "Edit", kDisplayCentred, "", 126, 107, 23, 12},
    {1025, "Edit", kNumberBox, "", 195, 148, 23, 14},
    {1022, "Edit", kNumberBox, "", 131, 243, 23, 14},
    {1026, "Edit", kNumberBox, "", 195, 168, 23, 14},
    {1028, "Edit", kNumberBox | ES_NUMBER, "", 231, 148, 23, 34},
    {1027, "Edit", kNumberBox, "", 195, 188, 23, 14},
    {1029, "Edit", kNumberBox, "", 231, 188, 23, 14},
    {1023, "Edit", kNumberBox, "", 231, 208, 23, 14},
    {1009, "Button", kButton, "Browse", 235, 21, 28, 13},
    {1020, "Button", kChild | WS_TABSTOP | BS_AUTOCHECKBOX | BS_LEFTTEXT | BS_RIGHT, "Debug Output", 92, 292, 61, 8},
    {1012, "msctls_trackbar32", kSlider | TBS_VERT, "", 13, 142, 14, 44},
    {1013, "msctls_trackbar32", kSlider | TBS_HORZ, "", 36, 183, 47, 15},
    {1016, "Button", kButton, "-", 16, 135, 7, 7},
    {1018, "Button", kButton, "-", 29, 186, 7, 7},
    {1006, "Edit", kNumberBoxNoTab, "", 127, 195, 27, 14},
    {-1, "Button", kGroupFrame, "Space and Time", 7, 122, 156, 101},
    {-1, "Button", kGroupFrame, "Logo Bitmap(s)", 7, 7, 267, 76},
    {1008, "Edit", kDisplay | WS_BORDER, "", 13, 20, 216, 14},
    {-1, "Static", kLabelRight, "Starting frame", 79, 137, 45, 11},
    {-1, "Static", kLabelRight, "End Frame*", 87, 157, 37, 11},
    {-1, "Static", kLabelRight, "Fade In", 98, 177, 26, 11},
    {1014, "Edit", kDisplay, "", 43, 150, 18, 12},
    {1015, "Edit", kDisplay, "", 71, 170, 19, 12},
    {1017, "Button", kButton, "+", 16, 186, 7, 7},
    {1019, "Button", kButton, "+", 83, 186, 7, 7},
    {-1, "Static", kLabelRight, "Y = ", 30, 150, 12, 10},
    {-1, "Static", kLabelRight, "X = ", 55, 170, 15, 8},
    {-1, "Button", kGroupFrame, "Gradient/Blur Control", 166, 122, 108, 144},
    {-1, "Static", kLabelCentre, "Blur", 229, 132, 26, 11},
    {-1, "Static", kLabel | SS_CENTERIMAGE, "Bitmap", 182, 208, 23, 14},
    {-1, "Static", kLabelCentre | SS_CENTERIMAGE, "1", 175, 149, 15, 14},
    {-1, "Static", kLabelCentre | SS_CENTERIMAGE, "2", 175, 167, 15, 14},
    {-1, "Static", kLabelCentre | SS_CENTERIMAGE, "3", 175, 189, 15, 14},
    {-1, "Static", kLabelCentre, "Threshold", 189, 132, 33, 11},
    {-1, "Static", kLabel, "  Scene Change %", 91, 243, 35, 18},
    {1030, "Button", kRadio, "N", 51, 256, 23, 13},
    {1031, "Button", kRadio, "E", 73, 272, 23, 13},
    {1032, "Button", kRadio, "S", 51, 288, 23, 13},
    {1033, "Button", kRadio, "W", 23, 272, 23, 13},
    {1034, "Button", kRadio, "", 51, 275, 11, 10},
    {-1, "Static", kLabelCentre, "Black Bitmap", 25, 40, 60, 8},
    {-1, "Static", kLabelCentre, "White Bitmap", 97, 40, 60, 8},
    {-1, "Static", kLabelCentre, "Interpolate Bitmap", 169, 40, 60, 8},
    {1035, "Edit", kDisplayCentred, "", 25, 53, 60, 12},
    {1036, "Edit", kDisplayCentred, "", 97, 53, 60, 12},
    {1037, "Edit", kDisplayCentred, "", 169, 53, 60, 12},
    {1039, "Edit", kChild | WS_BORDER | WS_TABSTOP | ES_LEFT | ES_AUTOHSCROLL, "", 133, 65, 22, 13},
    {-1, "Static", kLabel, "White Level", 88, 66, 41, 10},
    {-1, "Static", kLabel, "* 0 = infinite", 28, 207, 47, 11},
    {-1, "Button", kGroupFrame, "Other", 7, 231, 156, 76},
    {-1, "Static", kLabel, "Interpolate Side", 14, 244, 37, 17},
    {1040, "Button", kButton, "Zero", 231, 246, 31, 14},
    {1041, "Button", kButton, "Defaults", 177, 246, 50, 14},
    {1043, "msctls_trackbar32", kSlider | TBS_HORZ, "", 58, 89, 157, 15},
    {-1, "Static", kLabel, "No Interpolation", 221, 89, 45, 18},
    {-1, "Static", kLabelRight, "All Interpolation", 7, 89, 45, 18},
    {1024, "Edit", kNumberBox, "", 231, 227, 23, 14},
    {-1, "Static", kLabel | SS_CENTERIMAGE, "Feather", 182, 227, 30, 14},
    {1038, "Edit", kNumberBox, "", 132, 265, 23, 14},
    {-1, "Static", kLabelRight, "Add Noise", 97, 264, 26, 18},
};

// Walks through the template from front to back. Each read moves the position on, so callers must
// read the fields in the order they are stored and consume even those they do not need.
class TemplateReader {
public:
    // The start is kept because alignment is counted from the beginning of the template.
    explicit TemplateReader(const uint8_t* bytes) : at_(bytes), start_(bytes) {}
    uint16_t word() {
        // Put together from single bytes, low byte first, so the position need not be aligned. The
        // bytes 0x19 0x01 give 0x0119, which is 281.
        const uint16_t value = static_cast<uint16_t>(at_[0] | at_[1] << 8);
        at_ += 2;
        return value;
    }
    uint32_t dword() {
        // The low half is read in a statement of its own. C++ does not fix which operand of | runs
        // first, so two reads in one expression could swap the halves.
        const uint32_t low = word();
        return low | static_cast<uint32_t>(word()) << 16;
    }
    std::string text() {
        std::string value;
        // Keeps the low byte of each UTF-16 unit, which is enough for the ASCII texts expected
        // here. The closing zero is consumed too, so an empty text takes up one word.
        for (uint16_t c = word(); c != 0; c = word()) value += static_cast<char>(c);
        return value;
    }
    // A name or an ordinal (0xFFFF then a number).
    std::string nameOrOrdinal() {
        if (at_[0] == 0xFF && at_[1] == 0xFF) {
            // Drops the 0xFFFF marker. The words 0xFFFF 0x0080 come back as "#128", which a class
            // called by name cannot be confused with in practice.
            word();
            return "#" + std::to_string(word());
        }
        return text();
    }
    // Moves to the next multiple of four and stays put when already there: offset 26 becomes 28,
    // and 28 remains 28.
    void alignToDword() {
        while ((at_ - start_) % 4 != 0) ++at_;
    }
    void skip(std::size_t bytes) { at_ += bytes; }

private:
    const uint8_t* at_;
    const uint8_t* start_;
};

// Turns the predefined class numbers into the names used in the table. A class stored by name,
// such as the trackbar's, passes through unchanged.
std::string classNameOf(const std::string& raw) {
    if (raw == "#128") return "Button";
    if (raw == "#129") return "Edit";
    if (raw == "#130") return "Static";
    return raw;
}

}  // namespace

void checkDialogResource(cli::PluginModule& plugin) {
    const auto module = static_cast<HMODULE>(plugin.definition().module->instanceHandle);
    // The type is given as a number because the RT_DIALOG macro changes its string type with the
    // UNICODE setting, while this call takes the narrow form.
    HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(101), MAKEINTRESOURCEA(5) /* RT_DIALOG */);
    WCHECK(found != nullptr);
    // The failure is already recorded; the return keeps the null handle from being loaded and
    // read.
    if (found == nullptr) return;
    // The pointer leads into the loaded module itself, so nothing has to be freed, and it is valid
    // while the module stays loaded.
    const auto* bytes = static_cast<const uint8_t*>(LockResource(LoadResource(module, found)));
    TemplateReader reader(bytes);
    const DWORD style = reader.dword();
    reader.dword();  // extended style
    const int count = reader.word();
    // DS_SETFONT is masked out here and checked on the next line, because it also decides whether
    // the font's size and name are stored after the title.
    WCHECK_EQ(style & ~DWORD{DS_SETFONT}, DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU);
    WCHECK((style & DS_SETFONT) != 0);
    WCHECK_EQ(count, static_cast<int>(sizeof kControls / sizeof kControls[0]));
    // Position and size are signed 16-bit values, hence the casts. The dialog is placed at 0,0 and
    // measures 281 by 314 units.
    WCHECK_EQ(static_cast<short>(reader.word()), 0);
    WCHECK_EQ(static_cast<short>(reader.word()), 0);
    WCHECK_EQ(static_cast<short>(reader.word()), 281);
    WCHECK_EQ(static_cast<short>(reader.word()), 314);
    WCHECK_TEXT(reader.nameOrOrdinal(), "");  // no menu
    WCHECK_TEXT(reader.nameOrOrdinal(), "");  // the standard dialog class
    WCHECK_TEXT(reader.text(), "filter: Vanisk");
    // The point size, followed by the font's name. Both are there only under DS_SETFONT; without
    // it these reads would already run into the first control.
    WCHECK_EQ(reader.word(), 8);
    WCHECK_TEXT(reader.text(), "MS Sans Serif");
    // Bounded by both counts, so a template with more or fewer controls than the table is compared
    // only as far as both reach.
    for (int index = 0; index < count && index < static_cast<int>(sizeof kControls / sizeof kControls[0]); ++index) {
        const ExpectedControl& expected = kControls[index];
        // Controls start on a four-byte boundary, while the texts before them can end on any even
        // offset.
        reader.alignToDword();
        const DWORD controlStyle = reader.dword();
        // The extended style is not compared but has to be consumed, or the place would be read
        // four bytes too early.
        reader.dword();
        const short x = static_cast<short>(reader.word());
        const short y = static_cast<short>(reader.word());
        const short width = static_cast<short>(reader.word());
        const short height = static_cast<short>(reader.word());
        // Stored unsigned, so a control without an id of its own holds 0xFFFF, and the cast turns
        // that into the table's -1.
        const short id = static_cast<short>(reader.word());
        const std::string className = classNameOf(reader.nameOrOrdinal());
        const std::string text = reader.nameOrOrdinal();
        // The word after the text tells how many bytes of creation data follow. Skipping them
        // brings the reader to the next control; a zero skips nothing.
        reader.skip(reader.word());
        char where[64];
        std::snprintf(where, sizeof where, "control %d (id %d)", index + 1, expected.id);
        // Class names are matched regardless of case, as the system matches them.
        const bool same = id == expected.id && _stricmp(className.c_str(), expected.className) == 0 && controlStyle == expected.style &&
                          text == expected.text && x == expected.x && y == expected.y && width == expected.width &&
                          height == expected.height;
        if (!same) {
            std::printf("%s: id %d class %s style %08lx text \"%s\" at %d,%d %dx%d; expected style %08lx\n", where, id,
                        className.c_str(), static_cast<unsigned long>(controlStyle), text.c_str(), x, y, width, height,
                        static_cast<unsigned long>(expected.style));
        }
        // One check for each control, after the details are printed, so a single wrong control
        // does not hide the state of the others.
        WCHECK(same);
    }
}

}  // namespace vanisk::wine_test
