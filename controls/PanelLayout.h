// Where the front panel's sections sit and how they look: data for the window that draws it.
#pragma once

#include "controls/Controls.h"

namespace korvane {

inline constexpr int kPanelClientWidth = 518;
inline constexpr int kPanelClientHeight = 410;
inline constexpr int kStatusBarHeight = 19;
inline constexpr int kKnobSize = 25;
inline constexpr Rgb kSectionColor = kPanelGrey;  // raised, with screw heads in the corners

struct PanelSection {
    const char* title;  // bold white "MS Sans Serif"; captions inside are aqua "Comic Sans MS"
    int left, top, width, height;
};

inline constexpr PanelSection kPanelSections[] = {
    {"Osc 1", 0, 0, 120, 150},
    {"Osc 2", 120, 0, 120, 150},
    {"Mixer", 240, 0, 77, 150},
    {"Volume Envelope", 317, 0, 201, 75},
    {"Filter Envelope", 317, 75, 201, 75},
    {"LFO 1", 0, 150, 60, 151},
    {"LFO 2", 60, 150, 60, 151},
    {"Filter", 120, 150, 120, 150},
    {"Delay", 240, 150, 77, 150},
    {"Modulation Matrix", 317, 150, 200, 239},
    {"Global", 0, 300, 317, 89},  // ScrewPanel10: a press on its background plays the test note
};

// Captions that run nothing when clicked, besides the section titles.
inline constexpr const char* kMatrixHeadings[] = {"Source", "Amount", "Function"};
inline constexpr const char* kRetriggerCaption = "Retrigger";     // LEDButton17, LEDButton23
inline constexpr const char* kSyncCaptions[] = {"Osc.", "Sync"};  // LEDButton2
inline constexpr const char* kSequencerCaptions[] = {"Sequencer", "Show", "Play"};  // LEDButton3, LEDButton4

// The display line: 26 cells of 11 x 13 pixels, lit aqua, unlit navy, on black; 290 x 17 in all.
inline constexpr int kLedCellWidth = 11;
inline constexpr int kLedCellHeight = 13;
inline constexpr int kLedWidth = 290;
inline constexpr int kLedHeight = 17;
inline constexpr Rgb kLedLit = kAqua;
inline constexpr Rgb kLedUnlit = kNavy;

}  // namespace korvane
