/*
 * Gives two switches owned elsewhere their click handlers and makes them known to the sequencer
 * window, for as long as this object lives.
 */
#include "forms/SequencerSwitches.h"

#include "forms/SequencerWindow.h"

namespace korvane {

SequencerSwitches::SequencerSwitches(TForm3& window, LedSwitch& show, LedSwitch& play)
    : LEDButton3(show), LEDButton4(play), window_(window) {
    LEDButton3.OnClick = [this] { LEDButton3Click(); };
    LEDButton4.OnClick = [this] { LEDButton4Click(); };
    window_.attachMainWindowSwitches(&LEDButton4, &LEDButton3);
}

// The switches outlive this: they must not keep handlers that point here.
SequencerSwitches::~SequencerSwitches() {
    window_.attachMainWindowSwitches(nullptr, nullptr);
    LEDButton3.OnClick = nullptr;
    LEDButton4.OnClick = nullptr;
}

void SequencerSwitches::LEDButton3Click() {
    // The switch still has its state from before the click, so on means this click hides the
    // window.
    if (LEDButton3.StateOn())
        window_.Hide();
    else
        window_.Show();
}

// The window's own Play button is passed along so that both show the same state.
void SequencerSwitches::LEDButton4Click() { window_.playSwitchClick(LEDButton4, &window_.LEDButton20); }

}  // namespace korvane
