// Identifiers of dialog resource 101 and of its controls.
#pragma once

namespace vanisk::dialog_ids {

constexpr int kDialogResource = 101;

constexpr int kOk = 1;
constexpr int kCancel = 2;
constexpr int kShowPreview = 3;
constexpr int kHelp = 9;

constexpr int kAlphaText = 1002;
constexpr int kStartFrame = 1003;
constexpr int kFadeOut = 1006;
constexpr int kBitmapPath = 1008;
constexpr int kBrowse = 1009;
constexpr int kEndFrame = 1010;
constexpr int kFadeIn = 1011;
constexpr int kYSlider = 1012;
constexpr int kXSlider = 1013;
constexpr int kYText = 1014;
constexpr int kXText = 1015;
constexpr int kYMinus = 1016;
constexpr int kYPlus = 1017;
constexpr int kXMinus = 1018;
constexpr int kXPlus = 1019;
constexpr int kDebugOutput = 1020;
constexpr int kSceneChange = 1022;
constexpr int kBitmapBlur = 1023;
constexpr int kFeather = 1024;
constexpr int kThreshold1 = 1025;
constexpr int kThreshold2 = 1026;
constexpr int kThreshold3 = 1027;
constexpr int kBlur2 = 1028;
constexpr int kBlur3 = 1029;
constexpr int kSideNorth = 1030;
constexpr int kSideEast = 1031;
constexpr int kSideSouth = 1032;
constexpr int kSideWest = 1033;
constexpr int kSideNone = 1034;
constexpr int kBlackKeyText = 1035;
constexpr int kWhiteKeyText = 1036;
constexpr int kInterpKeyText = 1037;
constexpr int kNoiseLevel = 1038;
constexpr int kWhiteLevel = 1039;
constexpr int kZero = 1040;
constexpr int kDefaults = 1041;
constexpr int kAlphaSlider = 1043;

// The six boxes that matter only while the rectangle is interpolated; they
// are shown disabled while alpha is 255.
constexpr int kInterpolationBoxes[] = {kThreshold1, kThreshold2, kThreshold3, kBlur2, kBlur3, kSceneChange};

// The position sliders' limits, also the limits of the steppers and of a
// position read from a file name (the alpha slider's is its setting's range).
constexpr int kMaxLogoX = 800;
constexpr int kMaxLogoY = 600;

}  // namespace vanisk::dialog_ids
