// Where each control of the front panel sits inside its section (kPanelSections), in logical
// pixels relative to the section.
#pragma once

namespace korvane::ui {

// Sections by their index in kPanelSections.
enum Section : int { kOsc1, kOsc2, kMixer, kVolEnv, kFiltEnv, kLfo1, kLfo2, kFilter, kDelay, kMatrix, kGlobal };

// A knob with its caption centred above it.
struct KnobPlace {
    int wheel;
    int section;
    int centreX;
    int captionTop;  // the knob sits 13 pixels lower
};

// Three rows in the tall sections, one in the envelopes.
inline constexpr int kRow1 = 17, kRow2 = 59, kRow3 = 101;
inline constexpr int kCaptionHeight = 13;
inline constexpr int kCaptionWidth = 58;

inline constexpr KnobPlace kKnobPlaces[] = {
    {29, kOsc1, 32, kRow1},    {1, kOsc1, 88, kRow1},     {2, kOsc1, 32, kRow2},     {3, kOsc1, 88, kRow2},
    {7, kOsc1, 60, kRow3},     {30, kOsc2, 32, kRow1},    {4, kOsc2, 88, kRow1},     {5, kOsc2, 32, kRow2},
    {6, kOsc2, 88, kRow2},     {8, kOsc2, 60, kRow3},     {9, kMixer, 38, kRow1},    {10, kMixer, 38, kRow2},
    {31, kMixer, 38, kRow3},   {11, kVolEnv, 26, kRow1},  {12, kVolEnv, 76, kRow1},  {13, kVolEnv, 126, kRow1},
    {14, kVolEnv, 176, kRow1}, {15, kFiltEnv, 26, kRow1}, {16, kFiltEnv, 76, kRow1}, {17, kFiltEnv, 126, kRow1},
    {18, kFiltEnv, 176, kRow1}, {33, kLfo1, 30, kRow1},   {23, kLfo1, 30, kRow2},    {34, kLfo2, 30, kRow1},
    {24, kLfo2, 30, kRow2},    {32, kFilter, 32, kRow1},  {19, kFilter, 88, kRow1},  {20, kFilter, 32, kRow2},
    {21, kFilter, 88, kRow2},  {22, kFilter, 60, kRow3},  {26, kDelay, 38, kRow1},   {27, kDelay, 38, kRow2},
    {28, kDelay, 38, kRow3},   {41, kGlobal, 114, kRow1}, {25, kGlobal, 164, kRow1}, {42, kGlobal, 214, kRow1},
};

// The modulation matrix: headings, then seven rows of selector, amount knob and destination.
inline constexpr int kMatrixHeadingTop = 17;
inline constexpr int kMatrixFirstRow = 32;
inline constexpr int kMatrixRowPitch = 28;
inline constexpr int kSelectorLeft = 8, kSelectorWidth = 92, kSelectorHeight = 20;
inline constexpr int kAmountLeft = 106;
inline constexpr int kDestinationLeft = 136, kDestinationWidth = 60;

// The Global section's switches: the LED switch with a caption above and one below.
struct SwitchPlace {
    int section;
    int centreX;
    int top;
};
inline constexpr int kSwitchRowTop = 31;
inline constexpr SwitchPlace kRetrigger1{kLfo1, 30, kRow3 + 13};
inline constexpr SwitchPlace kRetrigger2{kLfo2, 30, kRow3 + 13};
inline constexpr SwitchPlace kShowSwitch{kGlobal, 24, kSwitchRowTop};
inline constexpr SwitchPlace kPlaySwitch{kGlobal, 56, kSwitchRowTop};
inline constexpr SwitchPlace kSyncSwitch{kGlobal, 272, kSwitchRowTop};
inline constexpr int kDisplayLeft = 13, kDisplayTop = 66;

}  // namespace korvane::ui
