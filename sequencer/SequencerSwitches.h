// The main window's two sequencer switches, "Show" (LEDButton3) and "Play" (LEDButton4). The
// front panel draws them and forwards their clicks here.
#pragma once

#include "sequencer/Controls.h"

namespace korvane {

class TForm3;

class SequencerSwitches {
public:
    // Links itself to the sequencer window, whose Play button and close mirror these switches.
    explicit SequencerSwitches(TForm3& window);
    ~SequencerSwitches();
    SequencerSwitches(const SequencerSwitches&) = delete;
    SequencerSwitches& operator=(const SequencerSwitches&) = delete;

    seqctl::LedButton LEDButton3;  // "Sequencer" / "Show"
    seqctl::LedButton LEDButton4;  // "Play"

    // The click handlers; the switch toggles after each.
    void LEDButton3Click();
    void LEDButton4Click();

private:
    TForm3& window_;
};

}  // namespace korvane
