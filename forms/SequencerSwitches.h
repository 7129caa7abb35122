// The main window's two sequencer switches, "Show" (LEDButton3) and "Play" (LEDButton4). They
// are the front panel's own switches; this gives them their click handlers and links them to
// the sequencer window, whose Play button and close switch them.
#pragma once

#include "controls/Controls.h"

namespace korvane {

class TForm3;

class SequencerSwitches {
public:
    // The window and both switches must outlive this.
    SequencerSwitches(TForm3& window, LedSwitch& show, LedSwitch& play);
    ~SequencerSwitches();
    SequencerSwitches(const SequencerSwitches&) = delete;
    SequencerSwitches& operator=(const SequencerSwitches&) = delete;

    LedSwitch& LEDButton3;  // "Sequencer" / "Show"
    LedSwitch& LEDButton4;  // "Play"

    // The click handlers; the switch toggles after each.
    void LEDButton3Click();
    void LEDButton4Click();

private:
    TForm3& window_;
};

}  // namespace korvane
