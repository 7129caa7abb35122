// Where the controls of the front panel sit inside their sections (kPanelSections), in logical
// pixels relative to the section; a knob's section, row and centre are in its row (engine/Knobs.h).
#pragma once

#include "engine/Knobs.h"

namespace korvane::ui {

// Three rows in the tall sections, one in the envelopes: a caption's top in its row, the knob
// 13 pixels lower.
inline constexpr int kRow1 = 17, kRow2 = 59, kRow3 = 101;
inline constexpr int kCaptionHeight = 13;
inline constexpr int kCaptionWidth = 58;

// The caption's top of a knob placed in row 1..3 of its section.
constexpr int captionTop(const PanelPlace& at) { return at.row == 1 ? kRow1 : at.row == 2 ? kRow2 : kRow3; }

// The modulation matrix: headings, then seven rows of selector, amount knob and destination.
inline constexpr int kMatrixHeadingTop = 17;
inline constexpr int kMatrixFirstRow = 32;
inline constexpr int kMatrixRowPitch = 28;
inline constexpr int kSelectorLeft = 8, kSelectorWidth = 92, kSelectorHeight = 20;
inline constexpr int kAmountLeft = 106;
inline constexpr int kDestinationLeft = 136, kDestinationWidth = 60;

// The LED switches: in the Global section with a caption above and one below, in the LFOs
// under their caption.
struct SwitchPlace {
    Section section;
    int centreX;
    int top;
};
inline constexpr int kSwitchRowTop = 31;
// A sound switch sits in its row's section.
inline constexpr SwitchPlace kRetrigger1{switchRow(SoundSwitch::Lfo1Retrigger).section, 30, kRow3 + 13};
inline constexpr SwitchPlace kRetrigger2{switchRow(SoundSwitch::Lfo2Retrigger).section, 30, kRow3 + 13};
inline constexpr SwitchPlace kShowSwitch{Section::Global, 24, kSwitchRowTop};
inline constexpr SwitchPlace kPlaySwitch{Section::Global, 56, kSwitchRowTop};
inline constexpr SwitchPlace kSyncSwitch{switchRow(SoundSwitch::OscSync).section, 272, kSwitchRowTop};
inline constexpr int kDisplayLeft = 13, kDisplayTop = 66;

}  // namespace korvane::ui
